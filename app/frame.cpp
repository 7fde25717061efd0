#include "app/frame.hpp"

#include <algorithm>
#include <cstdint>

#include "app/app_state.hpp"
#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/card.hpp"
#include "mosskit/draw/card_frame.hpp"
#include "mosskit/draw/rounded.hpp"
#include "mosskit/runtime/render_mode.hpp"
#include "mosskit/runtime/theme.hpp"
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
    if (g_energy_label) g_energy_label->draw();
}

// A label paints no background: its whole box is cleared to the window's.
void clear_label(const GtkLabel* label) {
    if (!label) return;
    XClearArea(g_display, g_window, label->x0, label->y0, static_cast<unsigned>(label->x1 - label->x0),
               static_cast<unsigned>(label->y1 - label->y0), False);
}

// A card blends its soft shadow and rounded corners over whatever the window
// shows under them. Outside the widget's own fill that is the last frame, so
// without this every frame would darken the shadow again until it turned
// black. Restores the window background around a card-drawn widget and in its
// corners; the opaque middle is left alone, so the frame does not flicker.
void clear_card_surroundings(int x0, int y0, int x1, int y1) {
    const xf::Design& design = xf::design_ref();
    xf::CardSpec shadow;
    shadow.shadow_dy = design.shadow_offset;
    shadow.shadow_blur = design.shadow_blur;
    shadow.shadow_alpha = 1.0;
    const int m = xf::card_margin(shadow);
    const int w = x1 - x0, h = y1 - y0;
    const int r = xf::radius_for(w, h, g_styles ? mk_style_font_height(g_styles->resolve("")) : 0);
    auto clear = [](int x, int y, int cw, int ch) {
        if (cw > 0 && ch > 0)
            XClearArea(g_display, g_window, x, y, static_cast<unsigned>(cw),
                       static_cast<unsigned>(ch), False);
    };
    clear(x0 - m, y0 - m, w + 2 * m, m);  // above, corners of the margin included
    clear(x0 - m, y1, w + 2 * m, m);      // below
    clear(x0 - m, y0, m, h);              // left
    clear(x1, y0, m, h);                  // right
    for (int cx : {x0, x1 - r})
        for (int cy : {y0, y1 - r}) clear(cx, cy, r, r);
}

void clear_shadows() {
    if (!xf::rounded_look_active()) return;
    if (g_graph) clear_card_surroundings(g_graph->x0, g_graph->y0, g_graph->x1, g_graph->y1);
    if (g_table) clear_card_surroundings(g_table->x0, g_table->y0, g_table->x1, g_table->y1);
    for (GtkButton* b : {g_refresh_button, g_stop_button, g_mock_button})
        if (b) clear_card_surroundings(b->x0, b->y0, b->x1, b->y1);
}

// Copies without graphics exposures: with the default GC every copy would
// send a NoExpose event that wakes the idle loop for nothing.
GC make_copy_gc(Drawable drawable) {
    XGCValues values{};
    values.graphics_exposures = False;
    return XCreateGC(g_display, drawable, GCGraphicsExposures, &values);
}

void keep_scene_locked(const XWindowAttributes& attrs) {
    xf::RetainedScene& scene = xf::retained_scene();
    if (attrs.map_state != IsViewable) return;
    if (scene.window != g_window) {
        scene.valid = false;
        scene.window = g_window;
    }
    if (scene.pixmap && (scene.width != attrs.width || scene.height != attrs.height)) {
        XFreePixmap(g_display, scene.pixmap);
        if (scene.gc) XFreeGC(g_display, scene.gc);
        scene.pixmap = 0;
        scene.gc = nullptr;
    }
    if (!scene.pixmap) {
        scene.pixmap = XCreatePixmap(g_display, g_window, attrs.width, attrs.height, attrs.depth);
        scene.gc = make_copy_gc(scene.pixmap);
        scene.width = attrs.width;
        scene.height = attrs.height;
        scene.valid = false;
    }
    XCopyArea(g_display, g_window, scene.pixmap, scene.gc, 0, 0, scene.width, scene.height, 0, 0);
    scene.valid = true;
}

// Under the display lock, so the service thread's screenshot never sees the
// scene half replaced.
void keep_scene(const XWindowAttributes& attrs) {
    XLockDisplay(g_display);
    keep_scene_locked(attrs);
    XUnlockDisplay(g_display);
}

// What the frame restores under its cards: the window's own background.
std::uint64_t frame_background() {
    std::uint64_t bg = mk_theme_active_ref() ? (std::uint64_t(mk_theme_active_ref()->background.r) << 16 |
                                  std::uint64_t(mk_theme_active_ref()->background.g) << 8 | mk_theme_active_ref()->background.b)
                               : 0x1000000u;  // white, set apart from any theme colour
    return xf::mix_underlay(static_cast<std::uint64_t>(g_window), bg);
}

void draw_frame(const XWindowAttributes* attrs) {
    // The labels paint no background. The title's text never changes, but
    // anti-aliased glyphs (Windows fonts) drawn over their own last frame
    // darken at every frame, so its area is cleared as well.
    clear_label(g_title_label);
    clear_label(g_status_label);
    clear_label(g_summary_label);
    clear_label(g_energy_label);
    clear_shadows();
    draw_widgets();
    XFlush(g_display);  // the one flush (on Windows the one present) of the frame
    ++frame_count();
    if (attrs && xf::render_mode_state() != kImmediate && xf::retained_scene().exposed)
        keep_scene(*attrs);
}

}  // namespace

xf::RetainedScene& xf::retained_scene() {
    static RetainedScene scene;
    return scene;
}

MkWindowCopy retained_window_copy() {
    const xf::RetainedScene& scene = xf::retained_scene();
    if (!scene.valid || !scene.pixmap || scene.window != g_window) return {};
    return MkWindowCopy{scene.pixmap, scene.width, scene.height};
}

CopyRect exposure_copy_rect(int render_mode, int ex, int ey, int ew, int eh, int width, int height) {
    if (render_mode == kDirty && ew >= 1 && eh >= 1)
        return CopyRect{std::max(ex, 0), std::max(ey, 0), std::min(ex + ew, width),
                        std::min(ey + eh, height)};
    return CopyRect{0, 0, width, height};
}

int& frame_count() {
    static int count = 0;
    return count;
}

WindowShape& window_shape() {
    static WindowShape shape;
    return shape;
}

bool current_window_attributes(XWindowAttributes& attrs) {
    WindowShape& shape = window_shape();
    // Size and map state change only with an event to this window; while none
    // has come the last answer stands, and an idle reading's frame waits for
    // no reply from the server. Queued events not handled yet count as well.
    if (shape.known && shape.window == g_window && !XPending(g_display)) {
        attrs = shape.attrs;
        return true;
    }
    shape.known = XGetWindowAttributes(g_display, g_window, &shape.attrs) != 0;
    shape.window = g_window;
    attrs = shape.attrs;
    return shape.known;
}

void draw_all() {
    if (!g_display) return;
    const xf::RetainedScene& scene = xf::retained_scene();
    if (scene.wait_for_expose && !scene.exposed) return;
    XWindowAttributes attrs;
    if (!current_window_attributes(attrs)) {
        draw_frame(nullptr);
        return;
    }
    // The frame clears around every card before drawing it (clear_shadows).
    xf::CardFrameScope cards(g_display, g_window, attrs.width, attrs.height, frame_background());
    draw_frame(&attrs);
}

void on_expose(int ex, int ey, int ew, int eh) {
    // Part of the window was hidden: without a compositor, card pixels read
    // back meanwhile may hold another window's, so cards are blended afresh.
    xf::forget_finished_cards(g_display);
    xf::RetainedScene& scene = xf::retained_scene();
    scene.exposed = true;
    int mode = xf::render_mode_state();
    if (mode == kImmediate || !scene.valid || !scene.pixmap || scene.window != g_window) {
        draw_all();
        return;
    }
    XWindowAttributes attrs;
    if (!current_window_attributes(attrs)) {
        draw_all();
        return;
    }
    if (attrs.width != scene.width || attrs.height != scene.height) {
        XLockDisplay(g_display);  // the screenshot reads valid from its own thread
        scene.valid = false;
        XUnlockDisplay(g_display);
        draw_all();
        return;
    }
    CopyRect r = exposure_copy_rect(mode, ex, ey, ew, eh, scene.width, scene.height);
    if (!r.empty()) {
        XCopyArea(g_display, scene.pixmap, g_window, scene.gc, r.x0, r.y0, static_cast<unsigned>(r.x1 - r.x0),
                  static_cast<unsigned>(r.y1 - r.y0), r.x0, r.y0);
    }
    XFlush(g_display);
}
