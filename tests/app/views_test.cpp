// What refresh_view, do_stop and do_mock put into the widgets and print.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "app/power/platform_sources.hpp"
#include "app/sampling.hpp"
#include "app/text_bar.hpp"
#include "app/views.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/label.hpp"
#include "mosskit/widgets/list_view.hpp"
#include "tests/app/app_fixture.hpp"

namespace fs = std::filesystem;

namespace {

using apptest::NamedSource;

void use_source(const std::string& name) { g_gpus.primary_gpu().source = std::make_unique<NamedSource>(name); }

class Views : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::reset_app_state();
        apptest::create_offscreen_widgets();
        g_power_roots = apptest::scratch_roots(dir_, nv_);
    }
    void TearDown() override { apptest::reset_app_state(); }

    // Live samples from a power file with the given path.
    void live(const std::vector<double>& watts, const char* sensor = "/sys/x/power1_input") {
        g_have_gpu = true;
        g_tracking = true;
        use_source(sensor);
        g_gpus.primary_gpu().samples.clear();
        for (double w : watts) g_gpus.primary_gpu().samples.push_back(Sample{w});
        g_gpus.primary_gpu().w_mn = watts.empty() ? 0 : *std::min_element(watts.begin(), watts.end());
        g_gpus.primary_gpu().w_mx = watts.empty() ? 0 : *std::max_element(watts.begin(), watts.end());
        g_gpus.primary_gpu().w_last = watts.empty() ? 0 : watts.back();
    }

    apptest::ScratchDir dir_;
    apptest::ScratchDir bin_;
    apptest::FakeNvidiaSmi nv_{bin_.path()};
};

TEST_F(Views, SummaryLineTrendAndSource) {
    struct Case {
        std::vector<double> watts;
        bool nv;
        const char* expected;
    };
    const Case cases[] = {
        {{}, false, "(no samples yet)"},
        {{12.0}, false,
         "voltrace: /sys/x/power1_input: 1 samples; watts min 12.0, max 12.0, last 12.0 W; "
         "trend +0.0 W/sample (flat)"},
        {{10.0, 11.0}, true,
         "voltrace: nvidia-smi: 2 samples; watts min 10.0, max 11.0, last 11.0 W; "
         "trend +1.0 W/sample (rising)"},
        {{10.0, 10.5}, false,
         "voltrace: /sys/x/power1_input: 2 samples; watts min 10.0, max 10.5, last 10.5 W; "
         "trend +0.5 W/sample (flat)"},
        {{11.0, 10.0, 10.0}, false,
         "voltrace: /sys/x/power1_input: 3 samples; watts min 10.0, max 11.0, last 10.0 W; "
         "trend -0.5 W/sample (flat)"},
        {{20.0, 10.0}, false,
         "voltrace: /sys/x/power1_input: 2 samples; watts min 10.0, max 20.0, last 10.0 W; "
         "trend -10.0 W/sample (falling)"},
    };
    for (const Case& c : cases) {
        live(c.watts);
        if (c.nv) use_source("nvidia-smi");
        g_summary_label->sel_start = 2;
        g_summary_label->sel_end = 5;
        refresh_view(g_gpus.primary_gpu().mx);
        EXPECT_EQ(g_summary_label->text, c.expected);
        EXPECT_EQ(g_summary_label->sel_start, -1);
        EXPECT_EQ(g_summary_label->sel_end, -1);
    }
}

TEST_F(Views, SummaryCutsTheSourcePathAt80Characters) {
    std::string path = "/" + std::string(100, 'p');
    live({5.0}, path.c_str());
    refresh_view(10.0);
    EXPECT_EQ(g_summary_label->text, "voltrace: " + path.substr(0, 80) +
                                         ": 1 samples; watts min 5.0, max 5.0, last 5.0 W; "
                                         "trend +0.0 W/sample (flat)");
}

TEST_F(Views, GraphSeriesLabelsAndTheViewReset) {
    std::vector<double> watts;
    for (int i = 0; i < 25; ++i) watts.push_back(i * 1.5);
    live(watts);
    g_graph->view_start = 3;
    g_graph->view_count = 7;
    g_graph->auto_range = false;
    refresh_view(50.0);

    ASSERT_EQ(g_graph->series.size(), 1u);
    const XGraph::Series& s = g_graph->series[0];
    EXPECT_EQ(s.name, "watts");
    EXPECT_EQ(s.rgb, (Srgb{200, 120, 30}));
    EXPECT_EQ(s.kind, 0);
    EXPECT_EQ(s.values, watts);
    EXPECT_TRUE(s.bars.empty());
    EXPECT_EQ(g_graph->view_start, 0);
    EXPECT_EQ(g_graph->view_count, 0);
    EXPECT_TRUE(g_graph->auto_range);
    ASSERT_EQ(g_graph->x_labels.size(), 25u);
    for (int i = 0; i < 25; ++i) {
        std::string expected = i % 10 == 0 ? std::to_string(i) + "s" : "";
        EXPECT_EQ(g_graph->x_labels[i], expected) << i;
    }
}

TEST_F(Views, ListRowsHoldIndexTimeWattsAndBar) {
    live({12.34, 50.0, 100.0});
    g_table->selected = 4;
    g_table->top = 2;
    refresh_view(100.0);
    ASSERT_EQ(g_table->rows.size(), 3u);
    EXPECT_EQ(g_table->rows[0], (std::vector<std::string>{"0", "0", "12.3", text_bar(12.34, 100.0)}));
    EXPECT_EQ(g_table->rows[1], (std::vector<std::string>{"1", "1", "50.0", text_bar(50.0, 100.0)}));
    EXPECT_EQ(g_table->rows[2][3], std::string(40, '#'));
    EXPECT_EQ(g_table->selected, 0);
    EXPECT_EQ(g_table->top, 0);
}

TEST_F(Views, StopPrintsTheFinalSummaryOnce) {
    live({10.0, 30.0, 20.0});
    std::string expected = "voltrace: stopped after 3 samples; watts min 10.0, max 30.0, last 20.0 W";
    EXPECT_EQ(apptest::stdout_of(do_stop), expected + "\n");
    EXPECT_FALSE(g_tracking);
    EXPECT_EQ(g_summary_label->text, expected);
    EXPECT_EQ(g_gpus.primary_gpu().samples.size(), 3u);

    g_summary_label->text = "other";
    EXPECT_EQ(apptest::stdout_of(do_stop), "");
    EXPECT_EQ(g_summary_label->text, "other");
}

TEST_F(Views, ExampleTraceValuesConsoleAndSummary) {
    const double expected[] = {35.0, 119.4, 126.1, 188.3, 137.2, 97.2,
                               68.3, 86.1,  159.4, 155.0, 159.4, 86.1};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(mock_trace_watts(i), expected[i], 0.05) << i;

    live({10.0, 20.0});
    g_gpus.primary_gpu().mx = 33.0;
    std::string out = apptest::stdout_of(do_mock);
    EXPECT_FALSE(g_tracking);
    EXPECT_FALSE(g_have_gpu);
    EXPECT_DOUBLE_EQ(g_gpus.primary_gpu().mx, 33.0);
    EXPECT_EQ(g_status_label->text, "voltrace (mock trace, W)");
    EXPECT_EQ(g_summary_label->text,
              "example: 12 samples; watts min 35.0, max 188.3, last 86.1 W; trend +4.6 W/sample");
    ASSERT_EQ(g_graph->series.size(), 1u);
    ASSERT_EQ(g_graph->series[0].values.size(), 12u);
    EXPECT_NEAR(g_graph->series[0].values[3], 188.3, 0.05);
    EXPECT_EQ(g_table->rows[3][3], text_bar(mock_trace_watts(3), 200.0));

    std::string lines = "voltrace (mock trace, W)\n";
    for (int i = 0; i < 12; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "  %5.0fs %6.1fW |%s|\n", static_cast<double>(i),
                      mock_trace_watts(i), text_bar(mock_trace_watts(i), 200.0).c_str());
        lines += line;
    }
    EXPECT_EQ(out, lines);
    EXPECT_NE(out.find("      3s  188.3W |" + std::string(38, '#') + "--|"), std::string::npos);
}

TEST_F(Views, ExampleDataDuringLiveSamplingStopsItAndRefreshRestarts) {
    apptest::write_file(dir_.path() / "hwmon" / "hwmon0" / "name", "amdgpu\n");
    apptest::write_file(dir_.path() / "hwmon" / "hwmon0" / "power1_input", "25000000\n");
    apptest::track();
    ASSERT_TRUE(g_tracking);
    apptest::stdout_of(do_mock);
    EXPECT_FALSE(g_tracking);
    EXPECT_EQ(apptest::stdout_of(tick), "");
    EXPECT_EQ(g_gpus.primary_gpu().samples.size(), 12u);
    EXPECT_EQ(g_summary_label->text.substr(0, 8), "example:");

    apptest::track();
    EXPECT_TRUE(g_tracking);
    EXPECT_TRUE(g_have_gpu);
    ASSERT_EQ(g_gpus.primary_gpu().samples.size(), 1u);
    EXPECT_DOUBLE_EQ(g_gpus.primary_gpu().samples[0].watts, 25.0);
    std::string path = (dir_.path() / "hwmon" / "hwmon0" / "power1_input").generic_string();
    EXPECT_EQ(g_status_label->text, "voltrace: source: " + path);
    EXPECT_EQ(g_summary_label->text, "voltrace: " + path.substr(0, 80) +
                                         ": 1 samples; watts min 25.0, max 25.0, last 25.0 W; "
                                         "trend +0.0 W/sample (flat)");
}

TEST_F(Views, NoSourceLeavesTheHintInTheSummary) {
    apptest::track();
    EXPECT_EQ(g_status_label->text, no_gpu_message());
    EXPECT_EQ(g_summary_label->text, "(no GPU -- use Show example data for a synthetic trace)");
    EXPECT_TRUE(g_graph->series.size() == 1 && g_graph->series[0].values.empty());
    EXPECT_TRUE(g_table->rows.empty());
}

}  // namespace
