// A label drawn again only where its lines' texts changed: over its last
// drawing, with the background restored and clipped to the plan, it equals
// the label drawn whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mosskit/draw/card_frame.hpp"
#include "mosskit/draw/frame_clip.hpp"
#include "mosskit/widgets/label.hpp"
#include "mosskit/widgets/label_update.hpp"
#include "tests/widgets/widget_window.hpp"

namespace {

using namespace mktest;

// The box ends at x 440 and y 100, inside the 500 x 140 area that is whitened and grabbed, so
// stray pixels around the label count as differences too.
constexpr int kX0 = 20, kY0 = 40, kW = 420, kH = 60;

class LabelUpdate : public XWidgetTest {
protected:
    void white() {
        XSetForeground(display, gc, MKXWhitePixel(display, screen));
        XFillRectangle(display, window, gc, 0, 0, 500, 140);
    }
};

// Each case draws the old text, plans the change to the new one, repaints only the planned
// rectangles and grabs the result. The same label is then drawn whole on white, and the two grabs
// must match pixel for pixel.
TEST_F(LabelUpdate, ALabelIsDrawnAgainOnlyWhereItsTextChangedAsTheWholeLabel) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    struct Case {
        const char* what;
        std::string before, after;
        double halign = 0;
        bool wrap = false;
        // Keeps a plan from passing by redrawing everything: 0.3 of the 420 x 60 box allows 7560
        // pixels. At 0, as for the same text, no pixel of the box may be planned.
        double most = 1;  // of the label's box drawn again, at most
    };
    const std::string source = "voltrace: hwmon0/power1_average: ";
    // The degree sign and the "C" are separate literals because a hex escape takes in every hex
    // digit after it, and "C" is one.
    const Case cases[] = {
        {"numbers that moved on", "energy 0.011 Wh over 0:00:01, limit 250 W",
         "energy 0.012 Wh over 0:00:02, limit 250 W", 0, false, 0.6},
        {"one number in the middle", source + "19 samples; min 40.0", source + "20 samples; min 40.0", 0, false, 0.3},
        {"a character of two bytes after the change", "card0 40.0 W \xc2\xb7 5 \xc2\xb0" "C",
         "card0 41.0 W \xc2\xb7 5 \xc2\xb0" "C", 0, false, 0.5},
        {"a count with one digit more", source + "9 samples", source + "10 samples", 0, false, 0.5},
        {"a shorter text", source + "9 samples", "voltrace: lost", 0, false},
        {"a text cut short", "voltrace: looking", "voltrace: looking for GPUs " + std::string(200, 'x'), 0, false},
        {"centred, a longer text", "card0 40.0 W", "card0 140.0 W", 0.5, false},
        {"wrapped, a line fewer", "one two three four five six seven eight nine ten eleven twelve",
         "one two three four", 0, true},
        {"wrapped, a word changed", "one two three four five six seven eight nine ten eleven twelve",
         "one two three four five six seven eight nine ten eleven TWELVE", 0, true, 0.6},
        {"the same text", "energy 0.011 Wh", "energy 0.011 Wh", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GtkLabel l(display, screen, window, gc, &styles, kX0, kY0, c.wrap ? 200 : kW, kH);
        l.halign = c.halign;
        l.wrap = c.wrap;
        l.text = c.before;
        white();
        // The plan compares with the last drawing, so the old text has to be drawn before the new
        // one is set.
        l.draw();
        l.text = c.after;
        XLabelUpdate plan;
        ASSERT_TRUE(mk_label_update(l, plan));
        // Counted pixel by pixel rather than by adding up rectangle areas, so overlapping
        // rectangles count once and parts outside the box not at all.
        long area = 0;  // pixels of the box under any of the plan's rectangles
        for (int y = l.y0; y < l.y1; ++y)
            for (int x = l.x0; x < l.x1; ++x) {
                bool in = false;
                for (const XRectangle& r : plan.redraw)
                    in = in || (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height);
                area += in;
            }
        EXPECT_LE(area, static_cast<long>(c.most * (l.x1 - l.x0) * (l.y1 - l.y0)));
        if (c.before != c.after) {
            EXPECT_GT(area, 0);
        }

        // The background again where it draws, as a frame restores it.
        XSetForeground(display, gc, MKXWhitePixel(display, screen));
        if (!plan.redraw.empty())
            XFillRectangles(display, window, gc, plan.redraw.data(), static_cast<int>(plan.redraw.size()));
        {
            // The frame carries the planned rectangles, and the GC takes its clip from it, so the
            // clip has to be set while the frame is in scope and before the label draws.
            xf::CardFrameScope frame(display, window, 960, 680, 0, plan.redraw);
            xf::clip_gc_to_frame(display, gc, nullptr);
            if (!plan.redraw.empty()) l.draw(plan.next);
        }
        // The clip stays in the GC after the frame ends. Left there, it would also confine the
        // whitening and the whole drawing below to the planned rectangles, and the comparison
        // would prove nothing.
        XSetClipMask(display, gc, None);
        const Pixels part = grab(0, 0, 500, 140);
        white();
        l.draw();
        const Pixels whole = grab(0, 0, 500, 140);
        // Checked before the loop, which indexes both grabs by the size of one.
        ASSERT_EQ(part.px.size(), whole.px.size());
        int differences = 0;
        for (std::size_t i = 0; i < whole.px.size(); ++i) differences += part.px[i] != whole.px[i];
        EXPECT_EQ(differences, 0);
    }
}

// A false result means the label can't be drawn in part, unlike true with an empty plan, which
// means nothing has changed. Each change is undone before the next, with no drawing between, so
// every refusal has a single cause.
TEST_F(LabelUpdate, ANewLookDrawsTheWholeLabel) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    GtkLabel l(display, screen, window, gc, &styles, kX0, kY0, kW, kH);
    l.text = "energy 0.011 Wh";
    XLabelUpdate plan;
    EXPECT_FALSE(mk_label_update(l, plan)) << "nothing drawn yet";
    l.draw();
    EXPECT_TRUE(mk_label_update(l, plan));
    EXPECT_TRUE(plan.redraw.empty());
    l.enabled = false;
    EXPECT_FALSE(mk_label_update(l, plan)) << "another colour";
    l.enabled = true;
    l.x1 += 10;
    EXPECT_FALSE(mk_label_update(l, plan)) << "another box";
    l.x1 -= 10;
    l.selectable = true;
    l.sel_start = 0;
    l.sel_end = 6;
    EXPECT_FALSE(mk_label_update(l, plan)) << "a selection";
}

}  // namespace
