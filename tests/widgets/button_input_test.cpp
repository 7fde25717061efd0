// The push button's press/release/key state machine, run as a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mosskit/widgets/button.hpp"
#include "tests/widgets/look.hpp"

namespace {

using mktest::Look;

// The application's Refresh button: 120 x 34 at (20, 545).
constexpr int kX0 = 20, kY0 = 545, kX1 = 140, kY1 = 579;
// The inside point lies within x 20..140 and y 545..579. The outside point shares its row and
// misses by x alone, 200 against a right edge of 140.
constexpr int kInX = 80, kInY = 560;
constexpr int kOutX = 200, kOutY = 560;

// The first three call the matching handler, while Hide only clears the visible flag between two
// events.
enum class Op { Press, Release, Key, Hide };

// One event and the value its handler must return. For Key the coordinates stay 0, and for Hide
// the result is not compared.
struct Step {
    Op op;
    int x = 0;
    int y = 0;
    unsigned long code = 0;  // mouse button or keysym
    bool result = false;
};

Step press(int x, int y, unsigned b, bool r) { return {Op::Press, x, y, b, r}; }
Step release(int x, int y, unsigned b, bool r) { return {Op::Release, x, y, b, r}; }
Step key(unsigned long sym, bool r) { return {Op::Key, 0, 0, sym, r}; }
Step hide() { return {Op::Hide}; }

// A table row: the starting state, the events, and the state expected once all of them have run.
// The clicks number also decides what the clicked flag and clicked_id must be.
struct Case {
    std::string name;
    Look look;
    bool enabled;
    bool focused;  // before the first step
    std::vector<Step> steps;
    bool pressed_after;
    bool focused_after;
    int clicks;
};

class ButtonInput : public ::testing::TestWithParam<Case> {};

// Replays one row on a fresh button. The display, context and styles are null, which works because
// the sequence calls input handlers and never draw().
TEST_P(ButtonInput, Sequence) {
    const Case& c = GetParam();
    // Has to live until the last step, since the rounded rows get different answers for the same
    // corner point depending on the look.
    mktest::LookGuard look(c.look);
    GtkButton b(nullptr, 0, 0, nullptr, nullptr, kX0, kY0, kX1 - kX0, kY1 - kY0);
    b.enabled = c.enabled;
    b.focused = c.focused;
    // A non-zero id lets the check below tell a recorded click, 7, from an untouched clicked_id,
    // 0.
    b.id = 7;
    int clicks = 0;
    b.on_click = [&clicks] { ++clicks; };

    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        bool got = false;
        switch (s.op) {
        case Op::Press: got = b.on_button_press(s.x, s.y, static_cast<unsigned>(s.code)); break;
        case Op::Release: got = b.on_button_release(s.x, s.y, static_cast<unsigned>(s.code)); break;
        case Op::Key: got = b.on_key(s.code, ""); break;
        // Hiding has no return value, so continue leaves the switch and skips the result
        // comparison for this step.
        case Op::Hide: b.visible = false; continue;
        }
        // A mismatch does not stop the sequence; the step index tells which event of the row went
        // wrong.
        EXPECT_EQ(got, s.result) << "step " << i;
    }
    EXPECT_EQ(b.pressed, c.pressed_after);
    EXPECT_EQ(b.focused, c.focused_after);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(b.clicked, c.clicks > 0);
    EXPECT_EQ(b.clicked_id, c.clicks > 0 ? 7 : 0);
}

// X keysyms for Return, space and the lower-case letter a.
const unsigned long kReturn = 0xff0d, kSpace = 0x20, kLetterA = 0x61;

// A handler's result and a click are separate things: release_outside_cancels expects true from
// the release, because it ends a press, but 0 clicks. Focus gained by a press outlasts the
// release. In the rounded look (21, 546) lies in the cut corner and is refused, while (28, 545) on
// the top edge is already past it and clicks.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonInput,
    ::testing::Values(
        Case{"click", Look::Classic, true, false,
             {press(kInX, kInY, 1, true), release(kInX, kInY, 1, true)}, false, true, 1},
        Case{"edges_count_as_inside", Look::Classic, true, false,
             {press(kX1, kY1, 1, true), release(kX0, kY0, 1, true)}, false, true, 1},
        Case{"button3_press_ignored", Look::Classic, true, false,
             {press(kInX, kInY, 3, false)}, false, false, 0},
        Case{"button3_release_keeps_pressed", Look::Classic, true, false,
             {press(kInX, kInY, 1, true), release(kInX, kInY, 3, false)}, true, true, 0},
        Case{"release_outside_cancels", Look::Classic, true, false,
             {press(kInX, kInY, 1, true), release(kOutX, kOutY, 1, true)}, false, true, 0},
        Case{"press_outside", Look::Classic, true, false,
             {press(kOutX, kOutY, 1, false), release(kInX, kInY, 1, false)}, false, false, 0},
        Case{"release_without_press", Look::Classic, true, false,
             {release(kInX, kInY, 1, false)}, false, false, 0},
        Case{"disabled_ignores_press", Look::Classic, false, false,
             {press(kInX, kInY, 1, false), release(kInX, kInY, 1, false)}, false, false, 0},
        Case{"invisible_ignores_press", Look::Classic, true, false,
             {hide(), press(kInX, kInY, 1, false)}, false, false, 0},
        Case{"hidden_while_pressed_no_click", Look::Classic, true, false,
             {press(kInX, kInY, 1, true), hide(), release(kInX, kInY, 1, true)}, false, true, 0},
        Case{"rounded_corner_ignored", Look::Rounded, true, false,
             {press(kX0 + 1, kY0 + 1, 1, false)}, false, false, 0},
        Case{"rounded_off_corner_taken", Look::RoundedOff, true, false,
             {press(kX0 + 1, kY0 + 1, 1, true), release(kX0 + 1, kY0 + 1, 1, true)}, false, true, 1},
        Case{"rounded_release_in_corner_cancels", Look::Rounded, true, false,
             {press(kInX, kInY, 1, true), release(kX0 + 1, kY0 + 1, 1, true)}, false, true, 0},
        Case{"rounded_top_edge_past_corner", Look::Rounded, true, false,
             {press(kX0 + 8, kY0, 1, true), release(kX0 + 8, kY0, 1, true)}, false, true, 1},
        Case{"return_on_focused", Look::Classic, true, true, {key(kReturn, true)}, false, true, 1},
        Case{"space_on_focused", Look::Classic, true, true, {key(kSpace, true)}, false, true, 1},
        Case{"other_key", Look::Classic, true, true, {key(kLetterA, false)}, false, true, 0},
        Case{"key_unfocused", Look::Classic, true, false, {key(kReturn, false)}, false, false, 0},
        Case{"key_disabled", Look::Classic, false, true, {key(kReturn, false)}, false, true, 0},
        Case{"key_while_invisible", Look::Classic, true, true, {hide(), key(kReturn, true)},
             false, true, 1}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// With neither an id nor a callback the key is still consumed, yet no click is recorded in clicked
// or clicked_id.
TEST(ButtonClick, WithoutIdOrCallback) {
    GtkButton b(nullptr, 0, 0, nullptr, nullptr, 0, 0, 50, 20);
    b.focused = true;
    EXPECT_TRUE(b.on_key(0xff0d, "\r"));  // no callback set: still taken
    EXPECT_FALSE(b.clicked);
    EXPECT_EQ(b.clicked_id, 0);
}

// The far corner is origin plus size: 20 + 120 = 140 and 545 + 34 = 579.
TEST(ButtonConstruct, CommonFields) {
    GtkButton b(nullptr, 0, 0, nullptr, nullptr, 20, 545, 120, 34);
    EXPECT_EQ(b.class_name, "GtkButton");
    EXPECT_EQ(b.text, "Button");
    EXPECT_EQ(b.x1, 140);
    EXPECT_EQ(b.y1, 579);
    EXPECT_TRUE(b.visible);
    EXPECT_TRUE(b.enabled);
    EXPECT_FALSE(b.focused);
    EXPECT_EQ(b.disabled_rgb, (Srgb{140, 140, 140}));
}

}  // namespace
