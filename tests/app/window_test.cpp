// The main window's geometry and background, the two styles and the widgets'
// set-up, with and without a theme, and the icon the window carries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/app_state.hpp"
#include "app/window_setup.hpp"
#include "mosskit/draw/style.hpp"
#include "mosskit/runtime/theme.hpp"
#include "mosskit/widgets/button.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/label.hpp"
#include "mosskit/widgets/list_view.hpp"
#include "tests/app/app_fixture.hpp"
#include "tests/app/app_window.hpp"

namespace {

// Pure arithmetic on options and a screen size, so no display is needed. The expected corner is 20
// on each axis unless the window and its two border pixels would then pass the screen's far edge.
// It then moves back to screen - 2 - size, but not below 0: 970 - 2 - 960 gives 8, and 1024 - 2 -
// 1010 gives 12.
TEST(WindowGeometry, DefaultsFallBackPerSideTheWindowFitsTheScreenAndFullScreenWins) {
    struct Case {
        int width, height;
        bool fullscreen;
        int screen_w, screen_h;
        WindowGeometry expected;
    };
    // A width or height of 0 means that side was not asked for and takes its default, 960 or 680,
    // whatever the other side says.
    const Case cases[] = {
        {0, 0, false, 1280, 1024, {20, 20, 960, 680}},
        {800, 600, false, 1280, 1024, {20, 20, 800, 600}},
        {800, 0, false, 1280, 1024, {20, 20, 800, 680}},
        {0, 500, false, 1280, 1024, {20, 20, 960, 500}},
        {800, 600, true, 1280, 1024, {0, 0, 1278, 1022}},
        // Never below the layout's minimum.
        {300, 200, false, 1280, 1024, {20, 20, 640, 480}},
        // The default made smaller for a small screen, and moved onto it.
        {0, 0, false, 800, 600, {0, 0, 798, 598}},
        {0, 0, false, 970, 690, {8, 8, 960, 680}},
        // A size asked for stays, larger than the screen or not, from its corner.
        {1600, 1200, false, 1280, 1024, {0, 0, 1600, 1200}},
        {1010, 0, false, 1024, 768, {12, 20, 1010, 680}},
    };
    for (const Case& c : cases) {
        MkOptions opts;
        opts.width = c.width;
        opts.height = c.height;
        opts.fullscreen = c.fullscreen;
        // The sizes in the message tell the rows apart when one fails, as the loop carries on
        // after a mismatch.
        EXPECT_EQ(main_window_geometry(opts, c.screen_w, c.screen_h), c.expected)
            << c.width << "x" << c.height << " on " << c.screen_w << "x" << c.screen_h;
    }
}

using mktest::theme_named;

// Packs the channels as 0xRRGGBB, the layout the window's pixels are compared in: {0x2E, 0x34,
// 0x40} becomes 0x2E3440.
unsigned long rgb_pixel(Rgb8 c) { return (c.r << 16) | (c.g << 8) | c.b; }

class WindowSetup : public apptest::ThemedWindowTest {
protected:
    // Looks the style up in the global set at the time of the call, so each test opens its window
    // first.
    SStyle style(const char* name) { return g_styles->resolve(name); }
};


TEST_F(WindowSetup, WithoutAThemeTheWindowIsWhiteAndTheStylesGrey) {
    open(nullptr);
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(g_display, g_window, &attrs));
    EXPECT_EQ(attrs.width, 960);
    EXPECT_EQ(attrs.height, 680);
    // X reports width and height without the border. This one pixel on every side is why full
    // screen on 1280x1024 is expected to be 1278x1022.
    EXPECT_EQ(attrs.border_width, 1);
    EXPECT_EQ(apptest::window_pixel(g_display, g_window, 5, 5), 0xFFFFFFu);

    // Fatal on purpose, since the next line indexes the list by the current style.
    ASSERT_EQ(g_styles->styles.size(), 2u);
    EXPECT_EQ(g_styles->styles[g_styles->current].name, "default");
    SStyle d = style("default");
    EXPECT_EQ(d.bg_rgb, (Srgb{225, 225, 225}));
    EXPECT_EQ(d.alt_rgb, (Srgb{120, 120, 120}));
    EXPECT_EQ(d.line_rgb, (Srgb{60, 60, 60}));
    EXPECT_EQ(d.text_rgb, (Srgb{20, 20, 20}));
    EXPECT_EQ(d.radius, 6);
    EXPECT_NE(d.font, nullptr);
    EXPECT_EQ(style("dark").bg_rgb, (Srgb{45, 45, 48}));
    EXPECT_EQ(style("dark").text_rgb, (Srgb{240, 240, 240}));

    EXPECT_EQ(g_title_label->text, "voltrace -- GPU power draw graph (watts over time)");
    EXPECT_EQ(g_status_label->text, "starting live sampling...");
    EXPECT_EQ(g_summary_label->text, "");
    EXPECT_EQ(g_graph->background_rgb, (Srgb{255, 255, 255}));
    EXPECT_TRUE(g_graph->series.empty());
    EXPECT_TRUE(g_graph->auto_range);
    // Must hold before the loop below indexes four columns. Their widths add up to 90 + 100 + 110
    // + 616 = 916.
    ASSERT_EQ(g_table->columns.size(), 4u);
    const char* titles[] = {"SAMPLE", "TIME (s)", "WATTS", "BAR"};
    // The last column reaches the list's right edge, inside its frame.
    const int widths[] = {90, 100, 110, 616};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_table->columns[i].title, titles[i]);
        EXPECT_EQ(g_table->columns[i].width, widths[i]);
    }
    EXPECT_EQ(g_refresh_button->text, "Refresh");
    EXPECT_EQ(g_stop_button->x0, 160);
    EXPECT_EQ(g_mock_button->text, "Show example data");
    EXPECT_EQ(g_mock_button->x1, 480);
    EXPECT_EQ(g_summary_label->y1, 628);
}

TEST_F(WindowSetup, AThemeColoursTheWindowStylesAndWidgets) {
    const MkTheme* nord = theme_named("nord");
    // The theme is dereferenced throughout the test, so an unknown name has to end it here.
    ASSERT_NE(nord, nullptr);
    open(nord);
    EXPECT_EQ(apptest::window_pixel(g_display, g_window, 5, 5), rgb_pixel(nord->background));

    SStyle d = style("default");
    EXPECT_EQ(d.bg_rgb, mk_srgb(nord->surface));
    EXPECT_EQ(d.alt_rgb, mk_srgb(nord->border));
    EXPECT_EQ(d.text_rgb, mk_srgb(nord->foreground));
    // The same grey as without a theme: only the "default" style takes the theme's colours.
    EXPECT_EQ(style("dark").bg_rgb, (Srgb{45, 45, 48}));

    EXPECT_EQ(g_status_label->selection_rgb, mk_srgb(nord->surface));
    EXPECT_EQ(g_graph->background_rgb, mk_srgb(nord->background));
    EXPECT_EQ(g_graph->grid_rgb, mk_srgb(nord->border));
    EXPECT_EQ(g_graph->axis_rgb, mk_srgb(nord->muted));
    EXPECT_EQ(g_table->fill_rgb, mk_srgb(nord->surface));
    // Nord's own selection is too close to its surface.
    EXPECT_EQ(g_table->selection_rgb, mk_srgb(mk_theme_selection(*nord)));
    // Guards the line above: if the adjusted selection equalled nord's own, that check could not
    // tell which one the list uses.
    EXPECT_NE(g_table->selection_rgb, mk_srgb(nord->selection));
    EXPECT_EQ(g_table->grid_rgb, mk_srgb(nord->border));
    EXPECT_EQ(g_table->disabled_rgb, mk_srgb(nord->foreground));
}

TEST_F(WindowSetup, ButtonsAskSampling) {
    open(nullptr);
    std::vector<Request> asked;
    // The callback stands in for the sampler and records into a local vector by reference. The
    // clicks are compared without running an event loop, so each must call it before click()
    // returns.
    g_ask_sampler = [&asked](Request r) { asked.push_back(r); };
    g_stop_button->click();
    g_mock_button->click();
    g_refresh_button->click();
    // Cleared before the vector goes out of scope, or the global would keep a callback with a
    // dangling reference.
    g_ask_sampler = nullptr;
    // The clicks come in an order of their own, so a swapped button, a missing request or a
    // doubled one all show up as a different list.
    EXPECT_EQ(asked, (std::vector<Request>{Request::stop, Request::example, Request::refresh}));
}

}  // namespace

namespace {

// The pixel at (x, y) of the size x size image in a _NET_WM_ICON value list,
// as 0xAARRGGBB: Xlib hands out 32-bit items sign-extended into a long.
unsigned long icon_cell(const unsigned long* data, unsigned long count, unsigned long size, int x, int y) {
    // Each image is its width, its height, then width * height pixels row by row. A 16 px image
    // therefore takes 2 + 256 = 258 items and the next header is at index 258. The bound ensures
    // that both header items can be read.
    for (unsigned long at = 0; at + 2 <= count; at += 2 + data[at] * data[at + 1])
        if (data[at] == size && data[at + 1] == size) return data[at + 2 + y * size + x] & 0xFFFFFFFFul;
    // The non-fatal form is needed because the fatal assertions only work in functions returning
    // void.
    ADD_FAILURE() << "no " << size << " px image in the icon";
    return 0;
}

TEST_F(WindowSetup, TheWindowCarriesTheIconForTheWindowManager) {
    open(nullptr);
    // With True the atom is looked up but not created, so None here means nobody has named the
    // property on this server.
    Atom net_wm_icon = XInternAtom(g_display, "_NET_WM_ICON", True);
    ASSERT_NE(net_wm_icon, static_cast<Atom>(None));
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    // The length counts 32-bit units, so 1 << 20 leaves ample room for the 24652 items the six
    // sizes need. False leaves the property on the window.
    ASSERT_EQ(XGetWindowProperty(g_display, g_window, net_wm_icon, 0, 1 << 20, False, AnyPropertyType,
                                 &type, &format, &count, &after, &raw),
              Success);
    ASSERT_NE(raw, nullptr);
    // Xlib returns format 32 data as an array of long, even where long has 64 bits, so reading it
    // as 32-bit integers would go wrong there.
    const auto* data = reinterpret_cast<const unsigned long*>(raw);
    EXPECT_EQ(type, XA_CARDINAL);
    EXPECT_EQ(format, 32);
    // Bytes left unread: zero shows the whole property came back in one call.
    EXPECT_EQ(after, 0u);

    // Square images, smallest first, that fill the property exactly.
    std::vector<unsigned long> sizes;
    unsigned long at = 0;
    // Steps from header to header, as icon_cell does. A truncated last image would carry the index
    // past the count, and stray items would leave it short, so the equality after the loop catches
    // both.
    while (at + 2 <= count) {
        EXPECT_EQ(data[at], data[at + 1]);
        sizes.push_back(data[at]);
        at += 2 + data[at] * data[at + 1];
    }
    EXPECT_EQ(at, count);
    EXPECT_EQ(sizes, (std::vector<unsigned long>{16, 24, 32, 48, 64, 128}));

    // The drawing on the 32 px image: clear corners, the dark square, the
    // amber bolt across the middle and the green trace at the bottom left.
    EXPECT_EQ(icon_cell(data, count, 32, 0, 0) >> 24, 0u);
    // The top byte is alpha, so 0xFF at these three points also checks that the drawing is opaque
    // there, unlike the corner.
    EXPECT_EQ(icon_cell(data, count, 32, 4, 6), 0xFF1D2733u);
    EXPECT_EQ(icon_cell(data, count, 32, 16, 15), 0xFFFFC233u);
    EXPECT_EQ(icon_cell(data, count, 32, 7, 24), 0xFF2FAE6Bu);
    // Xlib allocated the buffer and the caller frees it, after the last read through data.
    XFree(raw);
}

TEST_F(WindowSetup, WmClassNamesTheDesktopEntry) {
    open(nullptr);
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(g_display, g_window, &hint));
    // The instance and class names are both checked, as they are separate strings in the property.
    EXPECT_STREQ(hint.res_name, "voltrace");
    EXPECT_STREQ(hint.res_class, "voltrace");
    // XGetClassHint allocates the two strings separately, while the hint itself is on the stack,
    // so each string is freed by itself.
    XFree(hint.res_name);
    XFree(hint.res_class);
}

}  // namespace
