#include "app/frame.hpp"

#include <algorithm>

#include "app/app_state.hpp"
#include "mosskit/draw/caches.hpp"
#include "mosskit/widgets/button.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/label.hpp"
#include "mosskit/widgets/list_view.hpp"

namespace {

constexpr int kImmediate = 0;
constexpr int kDirty = 1;

void draw_widgets() {
    if (g_title_label) g_title_label->draw();
    if (g_status_label) g_status_label->draw();
    if (g_graph) g_graph->draw();
    if (g_table) g_table->draw();
    if (g_refresh_button) g_refresh_button->draw();
    if (g_stop_button) g_stop_button->draw();
    if (g_mock_button) g_mock_button->draw();
    if (g_summary_label) g_summary_label->draw();
}

void keep_scene() {
    xf::RetainedScene& scene = xf::retained_scene();
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(g_display, g_window, &attrs) || attrs.map_state != IsViewable) return;
    if (scene.window != g_window) {
        scene.valid = false;
        scene.window = g_window;
    }
    if (scene.pixmap && (scene.width != attrs.width || scene.height != attrs.height)) {
        XFreePixmap(g_display, scene.pixmap);
        scene.pixmap = 0;
    }
    if (!scene.pixmap) {
        scene.pixmap = XCreatePixmap(g_display, g_window, attrs.width, attrs.height, attrs.depth);
        scene.width = attrs.width;
        scene.height = attrs.height;
        scene.valid = false;
    }
    GC gc = MKXDefaultGC(g_display, MKXDefaultScreen(g_display));
    XCopyArea(g_display, g_window, scene.pixmap, gc, 0, 0, scene.width, scene.height, 0, 0);
    scene.valid = true;
}

}  // namespace

xf::RetainedScene& xf::retained_scene() {
    static RetainedScene scene;
    return scene;
}

CopyRect exposure_copy_rect(int render_mode, int ex, int ey, int ew, int eh, int width, int height) {
    if (render_mode == kDirty && ew >= 1 && eh >= 1)
        return CopyRect{std::max(ex, 0), std::max(ey, 0), std::min(ex + ew, width),
                        std::min(ey + eh, height)};
    return CopyRect{0, 0, width, height};
}

void draw_all() {
    if (!g_display) return;
    XClearArea(g_display, g_window, 20, 40, 920, 26, False);
    XClearArea(g_display, g_window, 20, 600, 920, 28, False);
    draw_widgets();
    XFlush(g_display);
    if (xf::render_mode_state() != kImmediate && xf::retained_scene().exposed) keep_scene();
}

void on_expose(int ex, int ey, int ew, int eh) {
    xf::RetainedScene& scene = xf::retained_scene();
    scene.exposed = true;
    int mode = xf::render_mode_state();
    if (mode == kImmediate || !scene.valid || !scene.pixmap || scene.window != g_window) {
        draw_all();
        return;
    }
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(g_display, g_window, &attrs)) {
        draw_all();
        return;
    }
    if (attrs.width != scene.width || attrs.height != scene.height) {
        scene.valid = false;
        draw_all();
        return;
    }
    CopyRect r = exposure_copy_rect(mode, ex, ey, ew, eh, scene.width, scene.height);
    if (!r.empty()) {
        GC gc = MKXDefaultGC(g_display, MKXDefaultScreen(g_display));
        XCopyArea(g_display, scene.pixmap, g_window, gc, r.x0, r.y0, static_cast<unsigned>(r.x1 - r.x0),
                  static_cast<unsigned>(r.y1 - r.y0), r.x0, r.y0);
    }
    XFlush(g_display);
}
