// The design record and the step that switches it on for a theme.
#include <cstdlib>
#include <cstring>

#include "mosskit/runtime/theme.hpp"

namespace xf {

Design& design_ref() {
    static Design design;
    return design;
}

}  // namespace xf

void mk_apply_design(const MkTheme* theme) {
    if (theme == nullptr) return;
    // Only these two exact words opt out; "OFF", "1" or an empty value do not.
    const char* rounded = std::getenv("MOSSKIT_ROUNDED");
    if (rounded != nullptr && (std::strcmp(rounded, "0") == 0 || std::strcmp(rounded, "off") == 0))
        return;
    xf::Design applied;
    applied.enabled = true;
    applied.shadow_strength = theme->dark != 0 ? 0.45 : 0.18;
    applied.background = mk_srgb(theme->background);
    xf::design_ref() = applied;
}
