// An auto-reset event: Ctrl+C and Ctrl+Break arrive on a thread of the
// console's, which may set it.
#include <windows.h>

#include "app/headless_wait.hpp"

namespace {
HANDLE g_wake_event = nullptr;
}

bool headless_wait_open() {
    g_wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return g_wake_event != nullptr;
}

void headless_wake() { SetEvent(g_wake_event); }

void headless_wait() { WaitForSingleObject(g_wake_event, INFINITE); }
