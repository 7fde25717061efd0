// The process-wide render mode and prerender flag.
#include "mosskit/runtime/render_mode.hpp"

#include <cstdlib>
#include <cstring>

namespace xf {

int render_mode_for(const char* word) {
    struct Word {
        const char* text;
        int mode;
    };
    static constexpr Word kWords[] = {
        {"immediate", 0},  // repaint everything at every exposure
        {"dirty", 1},      // retained pixmap, copy back the exposed rectangle only
        {"retained", 2},   // retained pixmap, copy back the whole window
        {"prerender", 2},  // retained; the prerender flag changes no drawing
    };
    for (const Word& w : kWords)
        if (std::strcmp(word, w.text) == 0) return w.mode;
    return -1;
}

namespace {

// Unset or unknown values mean retained.
int render_mode_from_env() {
    const char* value = std::getenv("MOSSKIT_RENDER_MODE");
    const int mode = value != nullptr ? render_mode_for(value) : -1;
    return mode >= 0 ? mode : 2;
}

}  // namespace

int& render_mode_state() {
    static int mode = render_mode_from_env();  // initialised once, thread-safely
    return mode;
}

bool& prerender_state() {
    static bool prerender = false;
    return prerender;
}

}  // namespace xf
