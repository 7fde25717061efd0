#include "app/frame.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "app/app_state.hpp"
#include "app/frame_plan.hpp"
#include "app/window_setup.hpp"
#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/card.hpp"
#include "mosskit/draw/card_frame.hpp"
#include "mosskit/draw/frame_clip.hpp"
#include "mosskit/draw/rounded.hpp"
#include "mosskit/runtime/render_mode.hpp"
#include "mosskit/runtime/theme.hpp"
#include "mosskit/widgets/button.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/graph_update.hpp"
#include "mosskit/widgets/label.hpp"
#include "mosskit/widgets/label_update.hpp"
#include "mosskit/widgets/list_scroll.hpp"
#include "mosskit/widgets/list_view.hpp"

namespace {

constexpr int kImmediate = 0;
constexpr int kDirty = 1;

// One widget of the window as a frame draws it.
struct Slot {
    bool present = false;
    XRectangle box{};         // both edges included: outlines are drawn on x1 and y1
    bool opaque = false;      // its drawing begins by filling its rectangle
    XRectangle fill{};
    Window* target = nullptr;  // the widget's drawable
    std::function<void()> draw;
};

template <class Widget>
Slot slot_of(Widget* w, bool opaque = false) {
    if (!w) return Slot{};
    Slot s;
    s.present = true;
    s.box = XRectangle{static_cast<short>(w->x0), static_cast<short>(w->y0),
                       static_cast<unsigned short>(std::max(w->x1 - w->x0 + 1, 0)),
                       static_cast<unsigned short>(std::max(w->y1 - w->y0 + 1, 0))};
    s.opaque = opaque && w->visible;
    s.fill = XRectangle{s.box.x, s.box.y, static_cast<unsigned short>(std::max(s.box.width - 1, 0)),
                        static_cast<unsigned short>(std::max(s.box.height - 1, 0))};
    s.target = &w->window;
    s.draw = [w] { w->draw(); };
    return s;
}

// The nine widgets in drawing order, the order of Mark. The list fills its
// whole rectangle before anything else.
std::array<Slot, kMarkCount> slots() {
    return {slot_of(g_title_label), slot_of(g_status_label), slot_of(g_graph),
            slot_of(g_table, true), slot_of(g_refresh_button), slot_of(g_stop_button),
            slot_of(g_mock_button), slot_of(g_summary_label), slot_of(g_energy_label)};
}

// The labels with the marks that stand for them.
std::array<std::pair<Mark, GtkLabel*>, 4> labels() {
    return {{{Mark::title, g_title_label}, {Mark::status, g_status_label}, {Mark::summary, g_summary_label},
             {Mark::energy, g_energy_label}}};
}

// The widgets draw into `drawable` while this lives, then into the window again.
class DrawInto {
public:
    DrawInto(std::array<Slot, kMarkCount>& slots, Drawable drawable) : slots_(slots) {
        for (Slot& s : slots_)
            if (s.present) *s.target = drawable;
    }
    ~DrawInto() {
        for (Slot& s : slots_)
            if (s.present) *s.target = g_window;
    }
    DrawInto(const DrawInto&) = delete;
    DrawInto& operator=(const DrawInto&) = delete;

private:
    std::array<Slot, kMarkCount>& slots_;
};

// The frame's text into the scene shares one drawing surface while this lives.
class SharedText {
public:
    explicit SharedText(Drawable drawable) { MKXBeginText(g_display, drawable); }
    ~SharedText() { MKXEndText(g_display); }
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;
};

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

// What the frame restores under its cards: the window's own background.
std::uint64_t frame_background() {
    const MkTheme* theme = mk_theme_active_ref();
    std::uint64_t bg = theme ? (std::uint64_t(theme->background.r) << 16 | std::uint64_t(theme->background.g) << 8 |
                                theme->background.b)
                             : 0x1000000u;  // white, set apart from any theme colour
    return xf::mix_underlay(static_cast<std::uint64_t>(g_window), bg);
}

// Straight into the window over the areas it clears: the immediate mode,
// and any frame without a scene to draw into.
void clear_and_draw() {
    // The labels paint no background. The title's text never changes, but
    // anti-aliased glyphs (Windows fonts) drawn over their own last frame
    // darken at every frame, so its area is cleared as well.
    clear_label(g_title_label);
    clear_label(g_status_label);
    clear_label(g_summary_label);
    clear_label(g_energy_label);
    clear_shadows();
    for (const Slot& s : slots())
        if (s.present) s.draw();
}

// The frame clears around every card before drawing it (clear_shadows).
void draw_into_window(const XWindowAttributes& attrs) {
    xf::CardFrameScope cards(g_display, g_window, attrs.width, attrs.height, frame_background());
    clear_and_draw();
}

// The scene as the back buffer of a viewable window of that size: made anew
// for a new window or size (not valid until a whole frame is drawn into it).
void prepare_scene(const XWindowAttributes& attrs) {
    xf::RetainedScene& scene = xf::retained_scene();
    if (scene.window != g_window) {
        scene.valid = false;
        scene.window = g_window;
        scene.background = window_background(g_display, MKXDefaultScreen(g_display), mk_theme_active_ref());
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
}

void fill_background(const std::vector<XRectangle>& rects) {
    XSetForeground(g_display, g_gc, xf::retained_scene().background);
    XFillRectangles(g_display, xf::retained_scene().pixmap, g_gc, const_cast<XRectangle*>(rects.data()),
                    static_cast<int>(rects.size()));
}

void show(const std::vector<XRectangle>& rects) {
    const xf::RetainedScene& scene = xf::retained_scene();
    for (const XRectangle& r : rects)
        XCopyArea(g_display, scene.pixmap, g_window, scene.gc, r.x, r.y, r.width, r.height, r.x, r.y);
}

// Every widget into the scene over the window's background, then all of it
// to the window. The display stays locked, so the screenshot's thread never
// reads a scene half drawn.
void draw_whole_scene() {
    xf::RetainedScene& scene = xf::retained_scene();
    std::array<Slot, kMarkCount> all = slots();
    const std::vector<XRectangle> everything{
        XRectangle{0, 0, static_cast<unsigned short>(scene.width), static_cast<unsigned short>(scene.height)}};
    xf::CardFrameScope cards(g_display, scene.pixmap, scene.width, scene.height, frame_background());
    DrawInto into(all, scene.pixmap);
    SharedText text(scene.pixmap);
    fill_background(everything);
    for (std::size_t k = 0; k < all.size(); ++k) {
        xf::DrawnWidget& drawn = scene.drawn[k];
        drawn = xf::DrawnWidget{};
        if (!all[k].present) continue;
        drawn.underlay_in = cards.frame().underlay;
        cards.frame().painted.clear();
        cards.frame().cores.clear();
        all[k].draw();
        drawn.cards = cards.frame().painted;
        drawn.cores = cards.frame().cores;
        drawn.underlay_out = cards.frame().underlay;
        drawn.known = true;
    }
    show(everything);
    scene.valid = true;
}

bool same_rects(const std::vector<XRectangle>& a, const std::vector<XRectangle>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const XRectangle& p, const XRectangle& q) {
        return p.x == q.x && p.y == q.y && p.width == q.width && p.height == q.height;
    });
}

// A list that only scrolled since the scene's last frame: its rows move up
// within the scene, and only plan.redraw is drawn again.
bool scroll_table(const std::vector<WidgetPlace>& places, TListScroll& plan) {
    std::vector<XRectangle> cards;
    for (const WidgetPlace& place : places) cards.insert(cards.end(), place.reach.begin(), place.reach.end());
    if (!g_table || !mk_list_scroll(*g_table, cards, plan)) return false;
    const xf::RetainedScene& scene = xf::retained_scene();
    if (plan.moves)
        XCopyArea(g_display, scene.pixmap, scene.pixmap, scene.gc, plan.from.x, plan.from.y, plan.from.width,
                  plan.from.height, plan.from.x, plan.to_y);
    return true;
}

// The marked widgets' boxes drawn again into the scene and shown; false when
// that could not equal a whole frame (a widget's cards now reach elsewhere),
// which then has to be drawn.
bool draw_partial_scene(const Marks& marks) {
    xf::RetainedScene& scene = xf::retained_scene();
    std::array<Slot, kMarkCount> all = slots();
    std::vector<WidgetPlace> places(all.size());
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (all[k].present != scene.drawn[k].known) return false;
        places[k] = WidgetPlace{all[k].box, scene.drawn[k].cards, all[k].opaque, all[k].fill};
    }
    // A list that scrolled is drawn only where rows came in, a graph whose
    // lines moved within the same axes only where they moved.
    Marks redrawn = marks;
    TListScroll plan;
    if (marks.has(Mark::table) && !marks.whole && scroll_table(places, plan)) redrawn.clear(Mark::table);
    XGraphUpdate graph_plan;
    if (marks.has(Mark::graph) && !marks.whole && g_graph && mk_graph_update(*g_graph, graph_plan)) {
        redrawn.clear(Mark::graph);
        // The graph draws what its plan worked out.
        all[static_cast<std::size_t>(Mark::graph)].draw = [&graph_plan] { g_graph->draw(graph_plan); };
    }
    // A label in the look it had is drawn again only where its lines changed.
    std::array<XLabelUpdate, kMarkCount> label_plans;
    std::vector<XRectangle> changed;
    for (const auto& [mark, label] : labels()) {
        XLabelUpdate& label_plan = label_plans[static_cast<std::size_t>(mark)];
        if (!label || !marks.has(mark) || marks.whole || !mk_label_update(*label, label_plan)) continue;
        redrawn.clear(mark);
        changed.insert(changed.end(), label_plan.redraw.begin(), label_plan.redraw.end());
        all[static_cast<std::size_t>(mark)].draw = [label, &label_plan] { label->draw(label_plan.next); };
    }
    const std::vector<XRectangle> boxes = marked_boxes(redrawn, places);
    changed.insert(changed.end(), boxes.begin(), boxes.end());
    changed.insert(changed.end(), plan.redraw.begin(), plan.redraw.end());
    changed.insert(changed.end(), graph_plan.redraw.begin(), graph_plan.redraw.end());
    const std::vector<XRectangle> damage = damage_of(changed, scene.width, scene.height);
    // All that changed is shown: what is drawn again, and the rows that moved
    // (not the rest of the list's box: its header and card stay as they were).
    std::vector<XRectangle> shown = changed;
    if (plan.moves)
        shown.push_back(XRectangle{plan.from.x, static_cast<short>(plan.to_y), plan.from.width, plan.from.height});
    // (An empty clip would open a frame of the whole window.)
    if (damage.empty()) {
        show(damage_of(shown, scene.width, scene.height));
        return true;
    }
    const std::vector<bool> draw = widgets_to_draw(damage, places);
    // A widget drawn now paints its fill and its cards' middles whole, so
    // the background is restored only around them (checked below: a widget
    // whose cards came out otherwise makes the frame a whole one).
    std::vector<XRectangle> painted_whole;
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (!draw[k]) continue;
        if (places[k].opaque) painted_whole.push_back(places[k].fill);
        painted_whole.insert(painted_whole.end(), scene.drawn[k].cores.begin(), scene.drawn[k].cores.end());
    }

    xf::CardFrameScope cards(g_display, scene.pixmap, scene.width, scene.height, frame_background(), damage);
    DrawInto into(all, scene.pixmap);
    SharedText text(scene.pixmap);
    XSetClipMask(g_display, g_gc, None);
    fill_background(uncovered(damage, painted_whole));
    xf::clip_gc_to_frame(g_display, g_gc, nullptr);
    bool same = true;
    for (std::size_t k = 0; k < all.size() && same; ++k) {
        xf::DrawnWidget& drawn = scene.drawn[k];
        if (!all[k].present) continue;
        // A widget left out stands for what it mixed into the cards'
        // description at the last frame; one whose cards now lie over
        // something else (a widget before it got a new look) is drawn, if
        // only outside the damage, to carry the description on as a whole
        // frame would.
        if (!draw[k] && cards.frame().underlay == drawn.underlay_in) {
            cards.frame().underlay = drawn.underlay_out;
            continue;
        }
        drawn.underlay_in = cards.frame().underlay;
        cards.frame().painted.clear();
        cards.frame().cores.clear();
        all[k].draw();
        same = same_rects(cards.frame().painted, drawn.cards) && same_rects(cards.frame().cores, drawn.cores);
        drawn.underlay_out = cards.frame().underlay;
    }
    XSetClipMask(g_display, g_gc, None);
    if (same) show(damage_of(shown, scene.width, scene.height));
    return same;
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

namespace {

// Whether frames go into the scene: not in the immediate mode, only from
// the first Expose on, and never for a window that is not viewable (whose
// size may not be the scene's).
bool scene_frames(const XWindowAttributes& attrs) {
    return xf::render_mode_state() != kImmediate && xf::retained_scene().exposed && attrs.map_state == IsViewable;
}

// Draws the frame; marks null: all of it.
void draw_frame(const Marks* marks) {
    XWindowAttributes attrs;
    if (!current_window_attributes(attrs)) {
        clear_and_draw();
    } else if (!scene_frames(attrs)) {
        draw_into_window(attrs);
    } else {
        XLockDisplay(g_display);
        prepare_scene(attrs);
        const bool partial = marks && !marks->whole && xf::retained_scene().valid;
        if (!partial || !draw_partial_scene(*marks)) draw_whole_scene();
        XUnlockDisplay(g_display);
    }
    XFlush(g_display);  // the one flush (on Windows the one present) of the frame
    ++frame_count();
}

}  // namespace

void draw_all() {
    if (!g_display) return;
    const xf::RetainedScene& scene = xf::retained_scene();
    if (scene.wait_for_expose && !scene.exposed) return;
    draw_frame(nullptr);
}

void draw_marked(const Marks& marks) {
    if (!g_display || !marks.any()) return;
    const xf::RetainedScene& scene = xf::retained_scene();
    if (scene.wait_for_expose && !scene.exposed) return;
    draw_frame(&marks);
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
