// Atoms: names numbered from 100 in the order of first interning, kept for the
// whole process (they survive XCloseDisplay).
#include "x11_win32/internal.hpp"

#include <cstdlib>
#include <cstring>

Atom XInternAtom(Display*, const char* atom_name, Bool only_if_exists) {
    Lock lock(layer().mu);
    auto it = layer().atoms.find(atom_name ? atom_name : "");
    if (it != layer().atoms.end()) return it->second;
    if (only_if_exists || !atom_name) return None;
    Atom atom = layer().next_atom++;
    layer().atoms.emplace(atom_name, atom);
    layer().atom_names.emplace(atom, atom_name);
    return atom;
}

char* XGetAtomName(Display*, Atom atom) {
    Lock lock(layer().mu);
    auto it = layer().atom_names.find(atom);
    if (it == layer().atom_names.end()) return nullptr;
    char* copy = static_cast<char*>(std::malloc(it->second.size() + 1));
    if (copy) std::memcpy(copy, it->second.c_str(), it->second.size() + 1);
    return copy;
}
