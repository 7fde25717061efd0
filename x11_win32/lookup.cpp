// Text and keysym of key events, found again in the key store by serial.
#include "x11_win32/internal.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

KeySym stored_keysym(const XKeyEvent& event) {
    auto it = layer().key_text.find(static_cast<uint32_t>(event.serial) ^ kKeysymKey);
    if (it == layer().key_text.end()) return NoSymbol;
    return static_cast<KeySym>(std::strtoul(it->second.c_str(), nullptr, 10));
}

} // namespace

int XLookupString(XKeyEvent* event, char* buffer_return, int bytes_buffer, KeySym* keysym_return,
                  XComposeStatus*) {
    Lock lock(layer().mu);
    if (!event) return 0;
    if (keysym_return) *keysym_return = stored_keysym(*event);
    auto it = layer().key_text.find(static_cast<uint32_t>(event->serial));
    if (it == layer().key_text.end() || !buffer_return || bytes_buffer <= 0) return 0;
    // Copied without a terminator, as Xlib does; a short buffer may split a UTF-8 sequence.
    size_t n = std::min(static_cast<size_t>(bytes_buffer), it->second.size());
    std::memcpy(buffer_return, it->second.data(), n);
    return static_cast<int>(n);
}

KeySym XLookupKeysym(XKeyEvent* event, int) {
    Lock lock(layer().mu);
    return event ? stored_keysym(*event) : NoSymbol;
}
