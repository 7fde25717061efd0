// The graph with several GPUs, read back from a real window on a private
// Xvfb: one line per GPU and its legend swatch, the single-GPU graph's one
// "watts" line, and the power limit's dashed line only inside the range.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/layout.hpp"
#include "app/views.hpp"
#include "mosskit/runtime/png.hpp"
#include "mosskit/runtime/render_mode.hpp"
#include "mosskit/runtime/theme.hpp"
#include "mosskit/widgets/graph.hpp"
#include "tests/app/app_fixture.hpp"
#include "tests/app/app_window.hpp"
#include "tests/support/pixels.hpp"

namespace {

constexpr Srgb kOrange{200, 120, 30};

using apptest::ShownGpu;

using mktest::theme_named;

class GpusDraw : public apptest::ThemedWindowTest {
protected:
    void SetUp() override {
        apptest::ThemedWindowTest::SetUp();
        xf::render_mode_state() = 0;
    }
    void show(const std::vector<ShownGpu>& gpus) {
        apply_snapshot(g_view, apptest::shown_gpus(gpus));
        draw_all();
        XSync(g_display, False);
    }
    mktest::Pixels graph_pixels() {
        const WidgetRect r = window_layout(960, 680).graph;
        return mktest::read_pixels(g_display, g_window, r.x, r.y, r.width, r.height);
    }
    // The window as a PNG where VOLTRACE_SHOTS points, for a person to look at.
    void keep_shot(const char* name) {
        const char* dir = std::getenv("VOLTRACE_SHOTS");
        if (!dir) return;
        mktest::Pixels p = mktest::read_window(g_display, g_window);
        std::vector<std::uint8_t> rgb;
        for (std::uint32_t px : p.px)
            for (int shift : {16, 8, 0}) rgb.push_back(static_cast<std::uint8_t>(px >> shift));
        std::string error;
        EXPECT_TRUE(mk_write_png_rgb(std::string(dir) + "/" + name + ".png", p.w, p.h, rgb, error)) << error;
    }
    // The plot's inner rows (inside its frame) holding at least min_pixels of colour c.
    int rows_with(const mktest::Pixels& p, Srgb c, int min_pixels) {
        const XRectangle plot = g_graph->plot_box();
        int rows = 0;
        for (int y = plot.y + 1; y < plot.y + plot.height; ++y)
            rows += p.count(c, plot.x + 1, y, plot.x + plot.width, y + 1) >= min_pixels;
        return rows;
    }
};

// With one GPU the graph is one orange "watts" line and nothing more, drawn
// pixel for pixel like that series on its own.
TEST_F(GpusDraw, OneGpuDrawsASingleWattsLine) {
    for (const char* theme : {"", "nord", "github-light"}) {
        SCOPED_TRACE(theme);
        open(*theme ? theme_named(theme) : nullptr);
        std::vector<double> watts = {35, 119.4, 126.1, 188.3, 137.2, 97.2, 68.3, 86.1, 159.4, 155};
        show({{"card0", watts}});
        mktest::Pixels now = graph_pixels();

        XGraph::Series single;
        single.name = "watts";
        single.rgb = kOrange;
        single.kind = 0;
        single.values = watts;
        g_graph->series = {single};
        g_graph->levels.clear();
        g_graph->x_labels.clear();
        for (std::size_t i = 0; i < watts.size(); ++i)
            g_graph->x_labels.push_back(i % 10 == 0 ? std::to_string(i) + "s" : std::string());
        g_graph->draw();
        XSync(g_display, False);
        mktest::Pixels reference = graph_pixels();
        ASSERT_FALSE(now.empty());
        EXPECT_EQ(now.px, reference.px);
        EXPECT_GT(now.count(kOrange), 100);
        window_.reset();
    }
}

TEST_F(GpusDraw, EachGpuHasALineAndALegendSwatchOfItsOwn) {
    for (const char* theme : {"", "dracula", "solarized-light"}) {
        SCOPED_TRACE(theme);
        open(*theme ? theme_named(theme) : nullptr);
        show({{"card0 amdgpu", {120, 130, 125, 140, 150, 135, 128, 131, 138, 142}},
              {"card1 i915", {20, 24, 22, 35, 28, 25, 21, 23, 26, 30}},
              {"NVML 0 NVIDIA GeForce RTX 4090", {60, 70, 90, 80, 75, 85, 95, 100, 90, 88}}});
        keep_shot(*theme ? theme : "no-theme");
        std::vector<XGraph::Series> lines = graph_series(g_view);
        ASSERT_EQ(lines.size(), 3u);
        mktest::Pixels p = graph_pixels();
        // The legend's strip lies right of the plot; entry k on the k-th line of it.
        const XRectangle plot = g_graph->plot_box();
        const int strip = plot.x + plot.width + 8;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            SCOPED_TRACE(lines[k].name);
            EXPECT_NE(lines[k].rgb, lines[(k + 1) % 3].rgb);
            EXPECT_NE(lines[k].rgb, g_graph->background_rgb);
            EXPECT_GT(p.count(lines[k].rgb), 150);  // the line and its swatch
            // An entry a line of text (ascent + descent) and 3 pixels high.
            const int row_h = (g_graph->top_margin - 4) * 2 / 3 + 3;
            const int row_top = plot.y + static_cast<int>(k) * row_h;
            EXPECT_GT(p.count(lines[k].rgb, strip + 8, row_top, strip + 26, row_top + row_h), 10);
        }
        EXPECT_EQ(lines[0].rgb, kOrange);
        window_.reset();
    }
}

TEST_F(GpusDraw, TheLimitIsADashedLineOnlyInsideTheRange) {
    open(nullptr);
    const Srgb muted = g_graph->axis_rgb;
    std::vector<double> watts = {180, 200, 230, 215, 240, 190};
    show({{"card0 amdgpu", watts, 220}});
    mktest::Pixels p = graph_pixels();
    keep_shot("limit");
    // One dashed row: many muted pixels, but not the whole width.
    EXPECT_EQ(rows_with(p, muted, 100), 1);
    int width = g_graph->plot_box().width - 1;
    EXPECT_EQ(rows_with(p, muted, width), 0);

    show({{"card0 amdgpu", watts, 300}});
    EXPECT_EQ(rows_with(graph_pixels(), muted, 100), 0);
}

}  // namespace
