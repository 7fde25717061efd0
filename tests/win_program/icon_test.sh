#!/usr/bin/env bash
# voltrace.exe's window icon as the X server sees it: Wine hands the icons the
# program gives its window (WM_SETICON) to the X window as _NET_WM_ICON.
source "$(dirname "$0")/lib.sh" "$@"

vt_start
vt_check "the window is on the screen" vt_locate
xwin=$(xdotool search --name "^$(vt_ask_probe title | tr -d '\r')\$" 2>/dev/null | head -n 1)
# One number a line: width, height and the pixels, for one image after the other.
xprop -id "${xwin:-0}" -notype -f _NET_WM_ICON 32c _NET_WM_ICON 2>/dev/null |
    sed 's/^[^=]*=//' | tr -d ' ' | tr ',' '\n' >icon.txt
pixel() { # size x y: the pixel of the size x size image as AARRGGBB
    awk -v size="$1" -v x="$2" -v y="$3" '{ v[NR] = $1 } END {
        for (i = 1; (i + 1) in v; i += 2 + v[i] * v[i + 1])
            if (v[i] == size && v[i + 1] == size) { printf "%08X\n", v[i + 2 + y * size + x]; exit }
    }' icon.txt
}
vt_check "the big icon is the 32 px image, clear in the corner" test "$(pixel 32 0 0 | cut -c1-2)" = 00
vt_check "with the dark square" test "$(pixel 32 4 6)" = FF1D2733
vt_check "the amber bolt" test "$(pixel 32 16 15)" = FFFFC233
vt_check "and the green trace" test "$(pixel 32 7 24)" = FF2FAE6B
vt_check "the small icon is the 16 px image" test "$(pixel 16 0 0 | cut -c1-2)" = 00
vt_done
