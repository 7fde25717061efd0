#include "bench/round_trips.hpp"

#if defined(_WIN32)

long round_trips() { return -1; }

#else

#include <dlfcn.h>

#include "x11_win32/mkx.h"

namespace {

long g_replies = 0;

}  // namespace

long round_trips() { return g_replies; }

// libX11 calls its own _XReply through the dynamic linker, so this definition
// in the executable comes first; it counts and forwards. Declared with plain
// pointers: the reply record's layout does not matter here.
extern "C" int _XReply(Display* display, void* reply, int extra, int discard) {
    static auto real = reinterpret_cast<int (*)(Display*, void*, int, int)>(dlsym(RTLD_NEXT, "_XReply"));
    ++g_replies;
    return real(display, reply, extra, discard);
}

#endif
