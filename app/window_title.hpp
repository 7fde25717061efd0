// The main window's title: what the title bar and the task bar show, and how
// the tests and the Windows window probe find the window.
#pragma once

inline constexpr char kWindowTitle[] = "voltrace - harborline";
