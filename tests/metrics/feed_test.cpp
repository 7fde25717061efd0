// The app's side of the endpoint: --headless and --metrics as options, and
// the sampler's status served with counters that never go down.
#include <gtest/gtest.h>

#include "app/app_options.hpp"
#include "app/metrics_feed.hpp"

namespace {

TEST(AppOptions, HeadlessAndMetricsTable) {
    struct Case {
        std::vector<std::string> rest;
        std::string screenshot;
        // Compared in full, so the wording of each message is part of the test.
        const char* error;  // empty: accepted
        // Defaults let the rejected rows stop after the error; the fields from here on are not
        // read for them.
        bool headless = false;
        bool metrics = false;
        const char* address = "";  // as address_text writes it
    } cases[] = {
        {{}, "", "", false, false, ""},
        {{"--headless"}, "", "", true, false, ""},
        {{"--metrics", "9101"}, "", "", false, true, "127.0.0.1:9101"},
        {{"--metrics=0.0.0.0:9101", "--headless"}, "", "", true, true, "0.0.0.0:9101"},
        {{"--metrics", "[::]:9101"}, "", "", false, true, "[::]:9101"},
        {{"--metrics=[::1]:0"}, "", "", false, true, "[::1]:0"},
        {{"--metrics", "1", "--metrics", "2"}, "", "", false, true, "127.0.0.1:2"},
        {{"--period", "0.5", "--metrics", "9101"}, "", "", false, true, "127.0.0.1:9101"},
        {{"--metrics"}, "", "--metrics needs [ADDRESS:]PORT"},
        {{"--metrics="}, "", "--metrics needs [ADDRESS:]PORT"},
        {{"--metrics", "localhost:9101"}, "",
         "invalid --metrics 'localhost:9101' (want [ADDRESS:]PORT, a numeric address, PORT 0..65535)"},
        {{"--metrics", "--headless"}, "",
         "invalid --metrics '--headless' (want [ADDRESS:]PORT, a numeric address, PORT 0..65535)"},
        {{"--metrics=70000"}, "", "invalid --metrics '70000' (want [ADDRESS:]PORT, a numeric address, PORT 0..65535)"},
        {{"--headless"}, "shot.png", "--screenshot needs the window, not --headless"},
        {{}, "shot.png", "", false, false, ""},
    };
    for (const Case& c : cases) {
        MkOptions common;
        // The screenshot belongs to the common options, so the conflict with --headless can show
        // only once both sets are known.
        common.screenshot = c.screenshot;
        AppOptions app;
        std::string error;
        // The fit check runs only if parsing succeeded, so error holds the message of the first
        // step that failed.
        bool ok = parse_app_options(c.rest, app, error) && app_options_fit(app, common, error);
        std::string what = c.rest.empty() ? "(none)" : c.rest[0] + " ...";
        EXPECT_EQ(ok, *c.error == '\0') << what;
        // Also requires that an accepted row leaves error empty.
        EXPECT_EQ(error, c.error) << what;
        if (!ok) continue;
        EXPECT_EQ(app.headless, c.headless) << what;
        EXPECT_EQ(app.metrics, c.metrics) << what;
        if (c.metrics) {
            // Port 0 is written back as 0 here, as nothing is bound yet.
            EXPECT_EQ(address_text(app.metrics_address, app.metrics_address.port), c.address);
        }
    }
}

// The leading newline and the padding are part of the match, so a changed column in the help text
// fails too.
TEST(AppOptions, UsageListsTheOptions) {
    std::string help = kAppHelp;
    EXPECT_NE(help.find("\n  --headless             "), std::string::npos);
    EXPECT_NE(help.find("\n  --metrics [ADDR:]PORT  "), std::string::npos);
    for (const char* form : {"--headless", "--metrics", "--metrics="}) {
        std::vector<std::string> forms = app_option_forms();
        EXPECT_NE(std::find(forms.begin(), forms.end(), form), forms.end()) << form;
    }
}

// Builds a GPU that is up and reads 40 W. The limit and the sleep flag keep their defaults unless
// a test sets them.
GpuStatus gpu(const char* legend, double energy_j, std::uint64_t readings) {
    GpuStatus g;
    g.legend = legend;
    g.kind = "hwmon";
    g.has_watts = true;
    g.watts = 40;
    g.energy_j = energy_j;
    g.readings = readings;
    g.up = true;
    return g;
}

// Refresh begins the sampler's counts again; the endpoint's counters go on
// from where they were, for each GPU by itself.
TEST(MetricsFeed, CountersKeepWhatSamplingCountedBefore) {
    // Input counts and expected totals for each snapshot. A count that falls marks a restart, and
    // the new count is added to the total so far. In the sixth row the card's energy drops from 40
    // to 30, so 120 + 30 = 150 and 3 + 1 = 4 readings; NVML drops from 30 to 5, so 30 + 5 = 35.
    struct Step {
        double card_j;
        std::uint64_t card_readings;
        double nvml_j;
        double want_card_j, want_nvml_j;
        std::uint64_t want_card_readings;
    } steps[] = {
        {0, 0, 0, 0, 0, 0},
        {40, 1, 10, 40, 10, 1},
        {80, 2, 20, 80, 20, 2},
        {0, 0, 20, 80, 20, 2},     // Refresh: the card starts again
        {40, 1, 30, 120, 30, 3},
        {30, 1, 5, 150, 35, 4},    // both start again; the card's readings alone would not show it
        {70, 2, 15, 190, 45, 5},
    };
    // Shared by all steps, because it carries the totals from one snapshot to the next. A fresh
    // one per step would lose them.
    CounterMemory memory;
    for (const Step& s : steps) {
        SamplerStatus status;
        status.gpus = {gpu("card1 amdgpu", s.card_j, s.card_readings), gpu("NVML 0 T", s.nvml_j, 0)};
        status.gpus[1].kind = "nvml";
        MetricsSnapshot m = metrics_snapshot(status, memory);
        ASSERT_EQ(m.gpus.size(), 2u);
        EXPECT_EQ(m.gpus[0].energy_j, s.want_card_j);
        EXPECT_EQ(m.gpus[0].readings, s.want_card_readings);
        EXPECT_EQ(m.gpus[1].energy_j, s.want_nvml_j);
        EXPECT_EQ(m.gpus[1].source, "nvml");
        EXPECT_EQ(m.gpus[0].gpu, "card1 amdgpu");
    }
}

TEST(MetricsFeed, ServesNothingBeforeASamplerAndTheStatusAfter) {
    MetricsFeed feed;
    EXPECT_TRUE(feed.snapshot().gpus.empty());
    SamplerStatus status;
    status.gpus = {gpu("card1 amdgpu", 5, 1)};
    status.gpus[0].limit_w = 250;
    status.gpus[0].asleep = false;
    // The lambda refers to the local status, so the feed must be detached before status goes out
    // of scope.
    feed.attach([&] { return status; });
    MetricsSnapshot m = feed.snapshot();
    ASSERT_EQ(m.gpus.size(), 1u);
    EXPECT_TRUE(m.gpus[0].have_watts);
    EXPECT_EQ(m.gpus[0].watts, 40);
    EXPECT_EQ(m.gpus[0].limit_w, 250);
    EXPECT_TRUE(m.gpus[0].up);
    feed.detach();
    // Detaching empties the snapshot again; the last status is not kept.
    EXPECT_TRUE(feed.snapshot().gpus.empty());
}

}  // namespace
