// Virtual-key codes to keysyms. Punctuation follows the US layout and looks at
// Shift only; keys not listed (Windows keys, Num Lock, media keys...) have none.
#include "x11_win32/internal.hpp"

namespace {

struct KeyEntry {
    WPARAM vk;
    KeySym plain;
    KeySym shifted;
};

// Searched from the top by keysym_for_key, which takes the first entry whose vk matches. A key
// that Shift does not change repeats its keysym in both columns, since a zero there would read as
// NoSymbol.
constexpr KeyEntry kKeys[] = {
    {VK_BACK, XK_BackSpace, XK_BackSpace},
    {VK_TAB, XK_Tab, XK_ISO_Left_Tab},          // Shift+Tab moves backwards
    {VK_SHIFT, XK_Shift_L, XK_Shift_L},
    {VK_CONTROL, XK_Control_L, XK_Control_L},
    {VK_MENU, XK_Alt_L, XK_Alt_L},
    {VK_CAPITAL, XK_Caps_Lock, XK_Caps_Lock},
    {VK_ESCAPE, XK_Escape, XK_Escape},
    {VK_SPACE, XK_space, XK_space},
    {VK_PRIOR, XK_Page_Up, XK_Page_Up},
    {VK_NEXT, XK_Page_Down, XK_Page_Down},
    {VK_END, XK_End, XK_End},
    {VK_HOME, XK_Home, XK_Home},
    {VK_LEFT, XK_Left, XK_Left},
    {VK_UP, XK_Up, XK_Up},
    {VK_RIGHT, XK_Right, XK_Right},
    {VK_DOWN, XK_Down, XK_Down},
    {VK_INSERT, XK_Insert, XK_Insert},
    {VK_DELETE, XK_Delete, XK_Delete},
    {VK_MULTIPLY, XK_KP_Multiply, XK_KP_Multiply},
    {VK_ADD, XK_KP_Add, XK_KP_Add},
    {VK_SUBTRACT, XK_KP_Subtract, XK_KP_Subtract},
    {VK_DECIMAL, XK_KP_Decimal, XK_KP_Decimal},
    {VK_DIVIDE, XK_KP_Divide, XK_KP_Divide},
    {VK_OEM_1, XK_semicolon, XK_colon},         // ;:
    {VK_OEM_PLUS, XK_equal, XK_plus},           // =+
    {VK_OEM_COMMA, XK_comma, XK_less},          // ,<
    {VK_OEM_MINUS, XK_minus, XK_underscore},    // -_
    {VK_OEM_PERIOD, XK_period, XK_greater},     // .>
    {VK_OEM_2, XK_slash, XK_question},          // /?
    {VK_OEM_3, XK_grave, XK_asciitilde},        // `~
    {VK_OEM_4, XK_bracketleft, XK_braceleft},   // [{
    {VK_OEM_5, XK_backslash, XK_bar},           // \|
    {VK_OEM_6, XK_bracketright, XK_braceright}, // ]}
    {VK_OEM_7, XK_apostrophe, XK_quotedbl},     // '"
};

} // namespace

// The key ranges with consecutive codes are computed first and the rest come from kKeys. Caps Lock
// counts for letters alone.
KeySym x11_win32::keysym_for_key(WPARAM vk, LPARAM lparam, bool shift, bool caps_lock) {
    if (vk == VK_RETURN) return (lparam >> 24) & 1 ? XK_KP_Enter : XK_Return; // extended: keypad
    // Digit key codes are the ASCII codes, which are also the keysyms: '5' gives 0x35, XK_5.
    if (vk >= '0' && vk <= '9') return vk;
    // Shift and Caps Lock cancel each other. With neither or both on, 'A' (0x41) becomes 0x61,
    // XK_a; with one on it stays 0x41.
    if (vk >= 'A' && vk <= 'Z') return shift != caps_lock ? vk : vk + 0x20;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return XK_KP_0 + (vk - VK_NUMPAD0);
    // Both code ranges run without gaps: VK_F5 gives 0xffbe + 4, which is XK_F5 at 0xffc2.
    if (vk >= VK_F1 && vk <= VK_F24) return XK_F1 + (vk - VK_F1);
    for (const KeyEntry& key : kKeys)
        if (key.vk == vk) return shift ? key.shifted : key.plain;
    return NoSymbol;
}
