/*
 * Counts calls to three Xlib functions in one shared record and forwards them to the library. Each
 * wrapper looks up the real function on its first call and keeps the pointer; XAllocColor can
 * instead report failure on request.
 */
#include "tests/draw/x_spy.hpp"

#include <dlfcn.h>

namespace xspy {

Calls& calls() {
    static Calls c;
    return c;
}

}  // namespace xspy

namespace {

template <class Fn>
Fn next(const char* name) {
    // RTLD_NEXT skips this executable's own definition, which would otherwise call itself.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

XFontStruct* XLoadQueryFont(Display* d, const char* name) {
    static auto real = next<XFontStruct* (*)(Display*, const char*)>("XLoadQueryFont");
    ++xspy::calls().load_query_font;
    return real(d, name);
}

Status XAllocColor(Display* d, Colormap cmap, XColor* c) {
    static auto real = next<Status (*)(Display*, Colormap, XColor*)>("XAllocColor");
    xspy::Calls& k = xspy::calls();
    ++k.alloc_color;
    // Copied before forwarding, because the real call overwrites c.
    k.last_color_request = *c;
    if (k.fail_alloc) return 0;
    return real(d, cmap, c);
}

int XTextWidth(XFontStruct* font, const char* text, int count) {
    static auto real = next<int (*)(XFontStruct*, const char*, int)>("XTextWidth");
    ++xspy::calls().text_width;
    return real(font, text, count);
}

}  // extern "C"
