// Label drawing read back from an Xvfb window.
#include <gtest/gtest.h>

#include "mosskit/widgets/label.hpp"
#include "tests/widgets/look.hpp"
#include "tests/widgets/widget_window.hpp"

namespace {

using namespace mktest;

class LabelDraw : public XWidgetTest {
protected:
    GtkLabel label(int x, int y, int w, int h, const std::string& text) {
        GtkLabel l(display, screen, window, gc, &styles, x, y, w, h);
        l.text = text;
        return l;
    }
    // Leftmost column in [x0, x1) holding a pixel of colour c, or -1.
    static int leftmost(const Pixels& p, Srgb c) {
        for (int x = p.x; x < p.x + p.w; ++x)
            if (p.count(c, x, p.y, x + 1, p.y + p.h) > 0) return x;
        return -1;
    }
};

TEST_F(LabelDraw, TextInStyleColourInsideTheLabel) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    GtkLabel l = label(20, 40, 400, 26, "voltrace: source: nvidia-smi");
    l.draw();
    Pixels p = grab(0, 0, 500, 100);
    EXPECT_GT(p.count(kStyleText, 20, 40, 420, 66), 40);
    EXPECT_EQ(p.count_not(kWhite, 0, 0, 500, 40), 0);   // nothing above
    EXPECT_EQ(p.count_not(kWhite, 0, 66, 500, 100), 0);  // nor below
    EXPECT_EQ(p.count_not(kWhite, 0, 40, 20, 66), 0);    // nor left of it
    EXPECT_EQ(p.count_not(kWhite, 0, 0, 500, 100), p.count(kStyleText));
}

TEST_F(LabelDraw, DisabledUsesOwnColour) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    GtkLabel l = label(20, 40, 400, 26, "Disabled text");
    l.enabled = false;
    l.draw();
    Pixels p = grab(20, 40, 400, 26);
    EXPECT_GT(p.count(Srgb{140, 140, 140}), 20);
    EXPECT_EQ(p.count(kStyleText), 0);
    EXPECT_EQ(styles.styles[0].text_rgb, kStyleText);  // the registered style is untouched
}

TEST_F(LabelDraw, InsetFollowsTheLook) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    int pad_classic, pad_rounded;
    {
        LookGuard look(Look::Classic);
        pad_classic = mk_text_inset(styles.styles[0]);
        label(20, 40, 400, 26, "MMMM").draw();
    }
    {
        LookGuard look(Look::Rounded);
        pad_rounded = mk_text_inset(styles.styles[0]);
        label(20, 80, 400, 26, "MMMM").draw();
    }
    EXPECT_EQ(pad_classic, 2);
    EXPECT_EQ(pad_rounded, 14);  // 13-pixel font: max(16, 13) x 0.9
    int left_classic = leftmost(grab(20, 40, 100, 26), kStyleText);
    int left_rounded = leftmost(grab(20, 80, 100, 26), kStyleText);
    ASSERT_GE(left_classic, 0);
    EXPECT_GE(left_classic, 20 + 2);
    EXPECT_LE(left_classic, 20 + 4);
    EXPECT_EQ(left_rounded - left_classic, 12);
}

TEST_F(LabelDraw, LinesPastTheBottomAreSkipped) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    MKXFont* f = styles.styles[0].font;
    int line_h = f->ascent + f->descent + 2;
    // Three one-word lines, room for two.
    GtkLabel l = label(20, 100, 40, 2 * line_h + line_h / 2, "aaaa bbbb cccc");
    l.wrap = true;
    l.valign = 0;
    ASSERT_EQ(l.wrap_lines(styles.styles[0]).size(), 3u);
    l.draw();
    Pixels p = grab(0, 90, 200, 5 * line_h);
    EXPECT_GT(p.count(kStyleText, 20, 100, 60, 100 + line_h), 0);
    EXPECT_GT(p.count(kStyleText, 20, 100 + line_h, 60, 100 + 2 * line_h), 0);
    EXPECT_EQ(p.count_not(kWhite, 0, 100 + 2 * line_h, 200, 90 + 5 * line_h), 0);
}

TEST_F(LabelDraw, CentredBlockIsClippedToTheBox) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    MKXFont* f = styles.styles[0].font;
    int line_h = f->ascent + f->descent + 2;
    // Three lines centred in room for one and a bit: the block starts
    // line_h - 2 pixels above y0, the first two lines fit above y1, and
    // nothing of the first shows above the label.
    GtkLabel l = label(20, 200, 40, line_h + 4, "aaaa bbbb cccc");
    l.wrap = true;
    l.draw();
    Pixels p = grab(0, 150, 200, 120);
    EXPECT_EQ(p.count_not(kWhite, 0, 150, 200, 200), 0);                // line 0, above y0
    EXPECT_GT(p.count(kStyleText, 20, 202, 60, 202 + line_h), 0);       // line 1
    EXPECT_EQ(p.count_not(kWhite, 0, 202 + line_h, 200, 270), 0);       // line 2 skipped
}

TEST_F(LabelDraw, NoFontDrawsNothing) {
    // No style registered: the empty style has no font.
    GtkLabel l = label(20, 40, 400, 26, "invisible text");
    l.draw();
    EXPECT_EQ(grab(0, 0, 500, 100).count_not(kWhite, 0, 0, 500, 100), 0);
}

TEST_F(LabelDraw, SelectionHighlight) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    MKXFont* f = styles.styles[0].font;
    int line_h = f->ascent + f->descent + 2;
    GtkLabel l = label(20, 300, 400, line_h, "Hello world");
    l.selectable = true;
    l.sel_start = 1;
    l.sel_end = 4;  // "ell"
    l.draw();
    Srgb sel{160, 190, 230};
    int x = 20 + 2 + MKXTextWidth(f, "H", 1);
    int w = MKXTextWidth(f, "ell", 3);
    Pixels p = grab(0, 290, 500, 40);
    EXPECT_GT(p.count(sel, x, 301, x + w, 300 + line_h - 1), w * (line_h - 2) / 2);
    EXPECT_EQ(p.count(sel), p.count(sel, x, 301, x + w, 300 + line_h - 1));

    // Not on a wrapped label of two lines.
    GtkLabel wrapped = label(20, 350, 60, 2 * line_h, "Hello world");
    wrapped.wrap = true;
    wrapped.selectable = true;
    wrapped.sel_start = 0;
    wrapped.sel_end = 3;
    wrapped.draw();
    EXPECT_EQ(grab(20, 350, 60, 2 * line_h).count(sel), 0);
}

}  // namespace
