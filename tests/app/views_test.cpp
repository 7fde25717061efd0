// What the views make of the sampler's snapshots: the summary line, the
// graph's lines, labels and view, the list's rows and its place, and the
// example trace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "app/messages.hpp"
#include "app/power/platform_sources.hpp"
#include "app/text_bar.hpp"
#include "app/views.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/label.hpp"
#include "mosskit/widgets/list_view.hpp"
#include "tests/app/app_fixture.hpp"

namespace fs = std::filesystem;

namespace {

// One GPU named source_name with the given readings, a second apart.
Snapshot live(const std::vector<double>& watts, const std::string& source_name = "/sys/x/power1_input") {
    // The restart flag makes every snapshot from here begin a new history, so a test can apply
    // several in a row and none adds to the one before. An empty list still gives a GPU, just one
    // without readings.
    Snapshot s;
    s.restart = true;
    s.have_gpu = s.sampling = true;
    GpuView gpu;
    gpu.source_name = source_name;
    for (std::size_t i = 0; i < watts.size(); ++i) {
        s.ticks.push_back(TickBegun{static_cast<std::int64_t>(i), static_cast<double>(i)});
        s.readings.push_back(GpuReading{0, static_cast<std::int64_t>(i), watts[i]});
        // The first reading seeds both extremes. Taking the minimum against a starting value of
        // zero would report 0 W for {10, 11} instead of 10.
        gpu.min_w = i ? std::min(gpu.min_w, watts[i]) : watts[i];
        gpu.max_w = i ? std::max(gpu.max_w, watts[i]) : watts[i];
        gpu.last_w = watts[i];
        gpu.bar_scale_w = std::max(gpu.bar_scale_w, watts[i]);
    }
    s.gpus.push_back(gpu);
    return s;
}

// More readings for the GPU of live(): ticks from..to-1 at a steady 40 W.
Snapshot more(std::int64_t from, std::int64_t to) {
    // Borrows the GPU's name from live({}) and clears the restart flag, so the ticks are appended
    // to what the view already holds. The extremes and the bar scale are fixed numbers, not worked
    // out from the 40 W readings. With from equal to to, the snapshot carries neither tick nor
    // reading.
    Snapshot s = live({});
    s.restart = false;
    s.gpus[0].min_w = 10;
    s.gpus[0].max_w = 100;
    s.gpus[0].last_w = 40;
    s.gpus[0].bar_scale_w = 100;
    for (std::int64_t t = from; t < to; ++t) {
        s.ticks.push_back(TickBegun{t, static_cast<double>(t)});
        s.readings.push_back(GpuReading{0, t, 40});
    }
    return s;
}

// The view state and the widgets are globals, so they are reset before each test and again after
// it. The reset comes before the widgets are created, so that each test fills new ones.
class Views : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::reset_app_state();
        apptest::create_offscreen_widgets();
    }
    void TearDown() override { apptest::reset_app_state(); }

    apptest::ScratchDir dir_;
};

TEST_F(Views, SummaryLineTrendAndSource) {
    struct Case {
        std::vector<double> watts;
        const char* source;
        const char* expected;
    };
    // The trend is the last reading less the first, divided by the steps between them: 11, 10, 10
    // gives (10 - 11) / 2 = -0.5. A change of 0.5 either way still reads as flat, while 1.0
    // already reads as rising.
    const Case cases[] = {
        {{}, "/sys/x/power1_input", "(no samples yet)"},
        {{12.0}, "/sys/x/power1_input",
         "voltrace: /sys/x/power1_input: 1 samples; watts min 12.0, max 12.0, last 12.0 W; "
         "trend +0.0 W/sample (flat)"},
        {{10.0, 11.0}, "nvidia-smi",
         "voltrace: nvidia-smi: 2 samples; watts min 10.0, max 11.0, last 11.0 W; "
         "trend +1.0 W/sample (rising)"},
        {{10.0, 10.5}, "/sys/x/power1_input",
         "voltrace: /sys/x/power1_input: 2 samples; watts min 10.0, max 10.5, last 10.5 W; "
         "trend +0.5 W/sample (flat)"},
        {{11.0, 10.0, 10.0}, "/sys/x/power1_input",
         "voltrace: /sys/x/power1_input: 3 samples; watts min 10.0, max 11.0, last 10.0 W; "
         "trend -0.5 W/sample (flat)"},
        {{20.0, 10.0}, "/sys/x/power1_input",
         "voltrace: /sys/x/power1_input: 2 samples; watts min 10.0, max 20.0, last 10.0 W; "
         "trend -10.0 W/sample (falling)"},
    };
    for (const Case& c : cases) {
        // A selection is put on the label first, so that the checks for -1 prove it was cleared.
        // Its offsets belong to the old text and would mark unrelated characters in the new one.
        g_summary_label->sel_start = 2;
        g_summary_label->sel_end = 5;
        apply_snapshot(g_view, live(c.watts, c.source));
        EXPECT_EQ(g_summary_label->text, c.expected);
        EXPECT_EQ(g_summary_label->sel_start, -1);
        EXPECT_EQ(g_summary_label->sel_end, -1);
    }
}

TEST_F(Views, SummaryCutsTheSourcePathAt80CharactersAndCountsOnlyReadings) {
    // The path is 101 characters long, so the summary keeps the slash and 79 of the letters.
    std::string path = "/" + std::string(100, 'p');
    Snapshot s = live({5.0, 7.0}, path);
    // If the gap counted, the line would say 3 samples and the trend would be halved to +1.0. Only
    // the two readings count: (7 - 5) / 1 = +2.0.
    s.ticks.push_back(TickBegun{2, 2.0});  // a tick without a reading: a gap
    apply_snapshot(g_view, s);
    EXPECT_EQ(g_summary_label->text, "voltrace: " + path.substr(0, 80) +
                                         ": 2 samples; watts min 5.0, max 7.0, last 7.0 W; "
                                         "trend +2.0 W/sample (rising)");
}

TEST_F(Views, GraphLineTimesAndTheDefaultView) {
    std::vector<double> watts;
    for (int i = 0; i < 25; ++i) watts.push_back(i * 1.5);
    apply_snapshot(g_view, live(watts));
    ASSERT_EQ(g_graph->series.size(), 1u);
    const XGraph::Series& s = g_graph->series[0];
    EXPECT_EQ(s.name, "watts");
    EXPECT_EQ(s.rgb, (Srgb{200, 120, 30}));
    EXPECT_EQ(s.kind, 0);
    ASSERT_NE(s.source, nullptr);
    // end() is one past the newest tick, so 25 readings end at 25 and the last value sits at 24:
    // 24 * 1.5 = 36 W.
    EXPECT_EQ(s.source->end(), 25);
    EXPECT_DOUBLE_EQ(s.source->value(24), 36.0);
    EXPECT_TRUE(g_graph->auto_range);
    EXPECT_DOUBLE_EQ(g_graph->visible_count(), 25);  // fewer than the default 120: all of them
    EXPECT_EQ(g_graph->value_unit, "W");
    // The time axis: each reading's seconds since sampling began.
    for (int i : {0, 7, 24}) EXPECT_DOUBLE_EQ(g_graph->item_seconds(i), i) << i;
    // An index past the last reading has no time, and the graph answers NaN for it, not an
    // extrapolated second.
    EXPECT_TRUE(std::isnan(g_graph->item_seconds(25)));
    Snapshot late = live({1, 2, 3});
    // Only the times are replaced. The tick numbers stay 0 to 2, so the three readings still find
    // their ticks.
    late.ticks = {{0, 0.0}, {1, 0.1}, {2, 7.5}};  // a late tick keeps its own time
    apply_snapshot(g_view, late);
    EXPECT_DOUBLE_EQ(g_graph->item_seconds(2), 7.5);
}

// Zoom and pan survive readings: a live view scrolls with them, one panned
// back stays on its readings; Refresh starts from the live default view.
TEST_F(Views, TheGraphsViewSurvivesReadings) {
    apply_snapshot(g_view, more(0, 300));
    g_graph->follow();
    // 300 readings less the default 120 put the left edge at 180.
    EXPECT_DOUBLE_EQ(g_graph->view_start, 180);  // the newest 120
    // Half of 120 leaves 60 readings in view, 240 to 299. Ten more readings then move the left
    // edge to 310 - 60 = 250, with the zoom unchanged.
    g_graph->zoom_at(0.5, 1.0);                  // keeps the right edge
    apply_snapshot(g_view, more(300, 310));
    g_graph->follow();
    EXPECT_DOUBLE_EQ(g_graph->view_count, 60);
    EXPECT_DOUBLE_EQ(g_graph->view_start, 250);
    g_graph->zoom_at(1.0, 0.5);
    // A view of 100 to 159 no longer touches the newest reading at 309, so the next 90 readings
    // must not move it.
    g_graph->view_start = 100;  // panned back
    apply_snapshot(g_view, more(310, 400));
    g_graph->follow();
    EXPECT_DOUBLE_EQ(g_graph->view_start, 100);
    EXPECT_DOUBLE_EQ(g_graph->view_count, 60);
    apply_snapshot(g_view, live({1, 2}));  // Refresh
    // A count of 0 stands for the default view, not for an empty one; a zoomed view holds its own
    // number here, such as the 60 above.
    EXPECT_DOUBLE_EQ(g_graph->view_count, 0);
    EXPECT_TRUE(g_graph->is_live());
}

TEST_F(Views, ListRowsHoldSampleTimeWattsAndBarAndAGapHasNone) {
    Snapshot s = live({12.34, 50.0, 100.0});
    // A fourth tick without a reading: it still gets a row with its number and time, but a dash
    // for the watts and an empty bar.
    s.ticks.push_back(TickBegun{3, 3.0});
    apply_snapshot(g_view, s);
    ASSERT_EQ(g_table->row_count(), 4);
    EXPECT_EQ(g_table->row_at(0), (std::vector<std::string>{"0", "0", "12.3", text_bar(12.34, 100.0)}));
    EXPECT_EQ(g_table->row_at(1), (std::vector<std::string>{"1", "1", "50.0", text_bar(50.0, 100.0)}));
    // A reading equal to the bar's scale fills all 40 characters.
    EXPECT_EQ(g_table->row_at(2)[3], std::string(40, '#'));
    EXPECT_EQ(g_table->row_at(3), (std::vector<std::string>{"3", "3", "-", ""}));
    EXPECT_EQ(g_table->selected, -1);
    // A row written before is written anew from what changed: the bar's
    // scale, the time's decimals.
    Snapshot s2 = more(4, 5);
    s2.gpus[0].bar_scale_w = 200;
    apply_snapshot(g_view, s2);
    EXPECT_EQ(g_table->row_at(1), (std::vector<std::string>{"1", "1", "50.0", text_bar(50.0, 200.0)}));
    // No snapshot is applied after this change, so the row must be formatted when it is asked for.
    // Text kept from the earlier call would still show "1".
    g_view.whole_seconds = false;
    EXPECT_EQ(g_table->row_at(1)[1], "1.0");
}

// The list's numbers read as printf writes them, halfway cases included.
TEST(FixedText, WritesWhatPrintfWrites) {
    // 0.25 and 2.5 are exact in binary and so are true ties, while 0.15 is stored slightly below
    // its written value and is none. Negative zero and -0.04 check that the sign survives rounding
    // to zero.
    const double values[] = {0,       0.05,   0.15,  0.25,  0.35,  0.45,      2.5,     3.5,     -0.04,
                             -0.0,    99.95,  40.0,  312.0, 1.0 / 3, 1234.5678, 1e-7,    1e15 + 0.5,
                             86399.95, 1e300, INFINITY, -INFINITY, NAN,
                             // halfway in 3 decimals; either side of where the quick way stops
                             0.0625,   -2.5,  0.0005, 999999999999999.9, 1e15};
    for (double v : values)
        for (int decimals : {0, 1, 3}) {
            // 1e300 alone prints 301 digits before the point, so the buffer must be far larger
            // than the result. fixed_text stops at 63 characters, hence the expected text is cut
            // to the same length.
            char want[512];
            std::snprintf(want, sizeof want, "%.*f", decimals, v);
            EXPECT_EQ(fixed_text(v, decimals), std::string(want).substr(0, 63)) << v << " with " << decimals;
        }
}

// The list follows the newest reading until a row is selected; a selected
// reading stays selected and in view until it leaves the history.
TEST_F(Views, TheListFollowsTheNewestOrKeepsItsSelection) {
    apply_snapshot(g_view, more(0, 50));
    // The page holds 11 rows, so a list that follows the newest reading has its top row at the
    // count less 11.
    EXPECT_EQ(g_table->top, 50 - 11);
    apply_snapshot(g_view, more(50, 60));
    EXPECT_EQ(g_table->top, 60 - 11);
    g_table->selected = 55;
    apply_snapshot(g_view, more(60, 100));
    EXPECT_EQ(g_table->selected, 55);
    // The top stays at 60 - 11 = 49, as row 55 is already within the page of 49 to 59. Following
    // the newest reading would have moved it to 89.
    EXPECT_EQ(g_table->top, 49);
    EXPECT_EQ(g_table->row_at(g_table->selected)[0], "55");
    // Scrolled back without a selection, the list stays where it was put.
    g_table->selected = -1;
    g_table->top = 20;
    apply_snapshot(g_view, more(100, 110));
    EXPECT_EQ(g_table->top, 20);
}

TEST_F(Views, ASelectionStaysOnItsReadingAsTheDayWrapsAndGoesWithIt) {
    const std::int64_t day = static_cast<std::int64_t>(History::kTicks);
    // Fills the history to its capacity exactly, so that each further tick pushes out the oldest
    // one.
    apply_snapshot(g_view, more(0, day));
    g_table->selected = 1000;
    g_table->keep_selection_visible();
    apply_snapshot(g_view, more(day, day + 600));  // the oldest 600 go
    EXPECT_EQ(g_view.history.first(), 600);
    // The selection is a row index, not a tick number. With 600 rows gone from the front, tick
    // 1000 moves from row 1000 to row 400, and the selection has to move along with it.
    EXPECT_EQ(g_table->selected, 400);
    EXPECT_EQ(g_table->row_at(g_table->selected)[0], "1000");
    EXPECT_LE(g_table->top, g_table->selected);
    EXPECT_GT(g_table->top + g_table->page_rows(), g_table->selected);
    apply_snapshot(g_view, more(day + 600, day + 1200));  // now it has gone
    // The history now begins at tick 1200, so tick 1000 has no row left. The selection is dropped,
    // not passed to a neighbour, and the list returns to following the newest reading.
    EXPECT_EQ(g_table->selected, -1);
    EXPECT_EQ(g_table->top, g_table->last_top());
}

TEST_F(Views, AStopOrExampleSummaryStaysUntilTheNextReading) {
    apply_snapshot(g_view, live({10.0, 30.0, 20.0}));
    // An empty range, so the snapshot brings only its summary text and no reading that would
    // replace it.
    Snapshot stop = more(3, 3);
    stop.summary = "voltrace: stopped after 3 samples; watts min 10.0, max 30.0, last 20.0 W";
    apply_snapshot(g_view, stop);
    EXPECT_EQ(g_summary_label->text, *stop.summary);
    apply_snapshot(g_view, more(3, 3));  // nothing read
    EXPECT_EQ(g_summary_label->text, *stop.summary);
    apply_snapshot(g_view, more(3, 4));
    // Compares just the beginning, up to the count: the three readings before the stop are still
    // held, and the new one makes four.
    EXPECT_EQ(g_summary_label->text.substr(0, 41), "voltrace: /sys/x/power1_input: 4 samples;");
}

TEST_F(Views, ExampleTraceValuesConsoleAndSummary) {
    const double expected[] = {35.0, 119.4, 126.1, 188.3, 137.2, 97.2,
                               68.3, 86.1,  159.4, 155.0, 159.4, 86.1};
    // The expected values are rounded to one decimal, hence the tolerance of half a unit in that
    // place.
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(mock_trace_watts(i), expected[i], 0.05) << i;

    apptest::TestSampler sampler(apptest::scratch_roots(dir_));
    std::string out = sampler.ask(Request::example);
    EXPECT_FALSE(sampler.sampler().sampling());
    EXPECT_FALSE(g_view.have_gpu);
    EXPECT_EQ(g_status_label->text, "voltrace (mock trace, W)");
    EXPECT_EQ(g_summary_label->text,
              "example: 12 samples; watts min 35.0, max 188.3, last 86.1 W; trend +4.6 W/sample");
    EXPECT_EQ(g_energy_label->text, "");
    ASSERT_EQ(g_graph->series.size(), 1u);
    ASSERT_EQ(g_graph->item_count(), 12);
    EXPECT_NEAR(g_graph->series[0].source->value(3), 188.3, 0.05);
    EXPECT_EQ(g_table->row_at(3)[3], text_bar(mock_trace_watts(3), 200.0));

    std::string lines = "voltrace (mock trace, W)\n";
    // The example's bars use a fixed scale of 200 W, not its highest reading. 188.3 W gives 188.3
    // / 200 * 40 = 37.7, rounded to 38 marks, and two dashes fill the rest.
    for (int i = 0; i < 12; ++i) lines += reading_line(i, mock_trace_watts(i), 200.0, true) + "\n";
    EXPECT_EQ(out, lines);
    EXPECT_NE(out.find("      3s  188.3W |" + std::string(38, '#') + "--|"), std::string::npos);
}

TEST_F(Views, ExampleDataDuringLiveSamplingStopsItAndRefreshRestarts) {
    apptest::write_file(dir_.path() / "hwmon" / "hwmon0" / "name", "amdgpu\n");
    // hwmon gives power in microwatts, so this file reads as 25.0 W.
    apptest::write_file(dir_.path() / "hwmon" / "hwmon0" / "power1_input", "25000000\n");
    apptest::TestSampler sampler(apptest::scratch_roots(dir_));
    sampler.track();
    ASSERT_TRUE(sampler.sampler().sampling());
    sampler.ask(Request::example);
    EXPECT_FALSE(sampler.sampler().sampling());
    // A sampling step after the example prints nothing and adds nothing: the 12 example values
    // must remain the whole history.
    EXPECT_EQ(sampler.sample(), "");
    EXPECT_EQ(apptest::held_watts(0).size(), 12u);
    EXPECT_EQ(g_summary_label->text.substr(0, 8), "example:");

    sampler.track();
    EXPECT_TRUE(sampler.sampler().sampling());
    EXPECT_TRUE(g_view.have_gpu);
    // Exactly one value shows that the example data was discarded and that tracking takes a first
    // reading at once.
    EXPECT_EQ(apptest::held_watts(0), std::vector<double>{25.0});
    std::string path = (dir_.path() / "hwmon" / "hwmon0" / "power1_input").generic_string();
    EXPECT_EQ(g_status_label->text, "voltrace: source: " + path);
    // The status line shows the path whole, while the summary cuts it to 80 characters; a scratch
    // directory's path may be longer than that.
    EXPECT_EQ(g_summary_label->text, "voltrace: " + path.substr(0, 80) +
                                         ": 1 samples; watts min 25.0, max 25.0, last 25.0 W; "
                                         "trend +0.0 W/sample (flat)");
}

TEST_F(Views, NoSourceLeavesTheHintInTheSummary) {
    // The scratch directory is left empty, so discovery finds no sensor in it.
    apptest::TestSampler sampler(apptest::scratch_roots(dir_));
    sampler.track();
    EXPECT_EQ(g_status_label->text, no_gpu_message());
    EXPECT_EQ(g_summary_label->text, "(no GPU -- use Show example data for a synthetic trace)");
    // The graph keeps its one line even without a GPU; the line merely holds no items.
    ASSERT_EQ(g_graph->series.size(), 1u);
    EXPECT_EQ(g_graph->item_count(), 0);
    EXPECT_EQ(g_table->row_count(), 0);
}

}  // namespace
