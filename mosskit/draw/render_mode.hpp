// The words that name a render mode, shared by MOSSKIT_RENDER_MODE and
// --render-mode.
#pragma once

namespace xf {

// 0 for "immediate", 1 for "dirty", 2 for "retained" and "prerender" (which
// draws as retained), -1 for anything else. Case-sensitive.
int render_mode_for(const char* word);

}  // namespace xf
