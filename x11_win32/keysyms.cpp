// Keysym names in both directions, for the few keys the framework names.
#include "x11_win32/xlib.h"

#include <cstdio>
#include <cstring>

namespace {

// XStringToKeysym's names. XKeysymToString gives the same names back for
// every row but "space": keysyms 32 to 126 are named by their character.
struct KeysymName {
    const char* name;
    KeySym keysym;
};
constexpr KeysymName kKeysymNames[] = {
    {"BackSpace", 0xFF08},
    {"Tab", 0xFF09},
    {"Return", 0xFF0D},
    {"Escape", 0xFF1B},
    {"Delete", 0xFFFF},
    {"Home", 0xFF50},
    {"Left", 0xFF51},
    {"Up", 0xFF52},
    {"Right", 0xFF53},
    {"Down", 0xFF54},
    {"Page_Up", 0xFF55},
    {"Page_Down", 0xFF56},
    {"End", 0xFF57},
    {"Insert", 0xFF63},
    {"space", 0x20},
};

constexpr KeySym kF1 = 0xFFBE;   // F1 ... F35 are consecutive keysyms
constexpr KeySym kF35 = 0xFFE0;

}  // namespace

const char* XKeysymToString(KeySym keysym) {
    // Per thread, so callers on different threads never see each other's names.
    thread_local char name[16];
    if (keysym >= 32 && keysym <= 126) {
        name[0] = static_cast<char>(keysym);
        name[1] = '\0';
        return name;
    }
    for (const KeysymName& entry : kKeysymNames) {
        if (entry.keysym == keysym) {
            std::snprintf(name, sizeof name, "%s", entry.name);
            return name;
        }
    }
    if (keysym >= kF1 && keysym <= kF35) {
        std::snprintf(name, sizeof name, "F%u", static_cast<unsigned>(keysym - kF1 + 1));
        return name;
    }
    return nullptr;
}

KeySym XStringToKeysym(const char* string) {
    if (!string || !string[0]) return NoSymbol;
    if (!string[1]) return static_cast<unsigned char>(string[0]);
    for (const KeysymName& entry : kKeysymNames) {
        if (std::strcmp(entry.name, string) == 0) return entry.keysym;
    }
    return NoSymbol;
}
