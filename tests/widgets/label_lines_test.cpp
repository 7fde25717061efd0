// The label's display lines: mnemonic stripping, word wrapping against the
// text inset (measured at 8 pixels per byte: a style without a font).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mosskit/runtime/theme.hpp"
#include "mosskit/widgets/label.hpp"
#include "tests/widgets/look.hpp"

namespace {

using Lines = std::vector<std::string>;

// The display, window and style list are null, so these tests need no X server. They call
// wrap_lines with a style of their own instead, and as that style has no font, each byte counts as
// 8 pixels.
GtkLabel make_label(int width, const std::string& text) {
    GtkLabel l(nullptr, 0, 0, nullptr, nullptr, 10, 10, width, 30);
    l.text = text;
    return l;
}

// A marker is dropped and a doubled one leaves a single "&", read from left to right: in "&&&x"
// the first two give "&", the third goes and "x" stays. A marker at the very end goes too. Empty
// text still gives one empty line, not an empty list.
TEST(LabelMnemonic, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"Save && &Quit", "Save & Quit"}, {"&File", "File"},  {"a&", "a"},
        {"&&&x", "&x"},                   {"&&", "&"},        {"", ""},
        {"no markers", "no markers"},     {"&&&&", "&&"}};
    SStyle none;
    for (const auto& [in, out] : cases) {
        GtkLabel l = make_label(500, in);
        EXPECT_EQ(l.wrap_lines(none), Lines{out}) << in;
        l.mnemonic = false;
        EXPECT_EQ(l.wrap_lines(none), Lines{in}) << in;
    }
}

// A 40-pixel label has room for 4 bytes, (40 - 4) / 8, yet the text stays whole: without wrap
// neither the width nor the newline splits it.
TEST(LabelWrap, OffKeepsOneLine) {
    GtkLabel l = make_label(40, "a long text\nwith a break");
    EXPECT_EQ(l.wrap_lines(SStyle{}), Lines{"a long text\nwith a break"});
}

struct WrapCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    mktest::Look look;
    int width;  // label width in pixels
    const char* text;
    Lines lines;
};

class LabelWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(LabelWrap, Lines) {
    const WrapCase& c = GetParam();
    // Must be in place before wrap_lines runs, because the inset taken off both sides of the width
    // follows the look.
    mktest::LookGuard look(c.look);
    GtkLabel l = make_label(c.width, c.text);
    l.wrap = true;
    EXPECT_EQ(l.wrap_lines(SStyle{}), c.lines);
}

using mktest::Look;
// Words join a line while it fits in (width - 2 x inset) / 8 bytes. In "rounded_one_over" that is
// 9: "aaaa bbbbb" needs 10 and breaks, then "bbbbb cc" needs 8 and stays. In
// "two_spaces_make_empty_word" it is 2: "a" and the empty word between the spaces make "a ", which
// just fits, and "b" moves down.
INSTANTIATE_TEST_SUITE_P(
    Table, LabelWrap,
    ::testing::Values(
        // Classic inset 2: 100 - 4 = 96 pixels, 12 bytes per line.
        WrapCase{"classic", Look::Classic, 100, "aaaa bbbb cccc dddd", {"aaaa bbbb", "cccc dddd"}},
        WrapCase{"classic_exact_fit", Look::Classic, 100, "aaaaa bbbbbb c", {"aaaaa bbbbbb", "c"}},
        // Rounded inset 14 without a font: 100 - 28 = 72 pixels, 9 bytes fit exactly.
        WrapCase{"rounded", Look::Rounded, 100, "aaaa bbbb cc", {"aaaa bbbb", "cc"}},
        WrapCase{"rounded_one_over", Look::Rounded, 100, "aaaa bbbbb cc", {"aaaa", "bbbbb cc"}},
        WrapCase{"rounded_off_is_classic", Look::RoundedOff, 100, "aaaa bbbb cc", {"aaaa bbbb cc"}},
        WrapCase{"long_word_stays_whole", Look::Classic, 40, "x averyveryverylongword y",
                 {"x", "averyveryverylongword", "y"}},
        WrapCase{"two_spaces_make_empty_word", Look::Classic, 20, "a  b", {"a ", "b"}},
        WrapCase{"tab_is_ordinary", Look::Classic, 60, "a\tb c", {"a\tb c"}},
        WrapCase{"empty", Look::Classic, 100, "", {""}},
        WrapCase{"mnemonic_before_wrap", Look::Classic, 100, "&aaaa b&&bbb cccc",
                 {"aaaa b&bbb", "cccc"}}),
    [](const ::testing::TestParamInfo<WrapCase>& i) { return i.param.name; });

TEST(LabelInset, Looks) {
    SStyle none;
    {
        mktest::LookGuard look(Look::Classic);
        EXPECT_EQ(mk_text_inset(none), 2);
    }
    {
        mktest::LookGuard look(Look::Rounded);
        EXPECT_EQ(mk_text_inset(none), 14);  // radius_base 16 x pad_scale 0.9
        xf::design_ref().radius_base = 60;   // capped at 40
        EXPECT_EQ(mk_text_inset(none), 36);
        // The design is changed through a reference, so the value has to be put back by hand for
        // what runs later.
        xf::design_ref().radius_base = 16;
    }
    mktest::LookGuard look(Look::RoundedOff);
    EXPECT_EQ(mk_text_inset(none), 2);
}

TEST(LabelConstruct, Defaults) {
    // The active theme is shared by the whole process. It is set to null to see the label's own
    // default colours, and put back at the end; the checks between are EXPECTs, which carry on
    // after a mismatch, so the last line is still reached.
    const MkTheme* saved = mk_theme_active_ref();
    mk_theme_active_ref() = nullptr;
    GtkLabel l(nullptr, 0, 0, nullptr, nullptr, 20, 12, 920, 26);
    EXPECT_EQ(l.class_name, "GtkLabel");
    EXPECT_EQ(l.text, "Label");
    EXPECT_EQ(l.x1, 940);
    EXPECT_EQ(l.y1, 38);
    EXPECT_TRUE(l.style_name.empty());
    EXPECT_EQ(l.halign, 0.0);
    EXPECT_EQ(l.valign, 0.5);
    EXPECT_FALSE(l.wrap);
    EXPECT_TRUE(l.mnemonic);
    EXPECT_EQ(l.sel_start, -1);
    EXPECT_EQ(l.disabled_rgb, (Srgb{140, 140, 140}));
    EXPECT_EQ(l.selection_rgb, (Srgb{160, 190, 230}));
    mk_theme_active_ref() = &kMkThemes[9];  // github-light
    GtkLabel themed(nullptr, 0, 0, nullptr, nullptr, 0, 0, 10, 10);
    EXPECT_EQ(themed.disabled_rgb, (Srgb{0x59, 0x63, 0x6e}));
    mk_theme_active_ref() = saved;
}

}  // namespace
