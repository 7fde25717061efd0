// The process-wide render mode that the frame drawing follows, and the words
// that name it, shared by MOSSKIT_RENDER_MODE and --render-mode.
#pragma once

namespace xf {

// 0 for "immediate", 1 for "dirty", 2 for "retained" and "prerender" (which
// draws as retained), -1 for anything else. Case-sensitive.
int render_mode_for(const char* word);

// 0 immediate, 1 dirty, 2 retained; MOSSKIT_RENDER_MODE decides on first use.
int& render_mode_state();
bool& prerender_state();

}  // namespace xf
