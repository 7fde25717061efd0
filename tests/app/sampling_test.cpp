// Power source discovery against fixture trees, nvidia-smi replaced by a
// script on PATH, and the readings tick takes from either source.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "app/app_state.hpp"
#include "app/power_source.hpp"
#include "app/sampling.hpp"
#include "app/text_bar.hpp"
#include "app/views.hpp"
#include "tests/app/app_fixture.hpp"

namespace fs = std::filesystem;
using apptest::write_file;

namespace {

class Sampling : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::reset_app_state();
        roots_.drm = (dir_.path() / "drm").generic_string();
        roots_.hwmon = (dir_.path() / "hwmon").generic_string();
        g_power_roots = roots_;
    }
    void TearDown() override { apptest::reset_app_state(); }

    std::string find() {
        char path[512] = "unchanged";
        return find_power_file(roots_, path) ? std::string(path) : std::string();
    }
    fs::path drm_hwmon(const std::string& card, const std::string& hwmon) {
        return dir_.path() / "drm" / card / "device" / "hwmon" / hwmon;
    }
    fs::path hwmon(const std::string& entry) { return dir_.path() / "hwmon" / entry; }


    apptest::ScratchDir dir_;
    apptest::ScratchDir bin_;
    apptest::FakeNvidiaSmi nv_{bin_.path()};
    PowerRoots roots_;
};

std::string bar(int hashes) { return std::string(hashes, '#') + std::string(40 - hashes, '-'); }

TEST_F(Sampling, DiscoveryPrefersDrmOverHwmonAndAverageOverInput) {
    write_file(hwmon("hwmon0") / "power1_average", "1000000\n");
    EXPECT_EQ(find(), (hwmon("hwmon0") / "power1_average").generic_string());

    write_file(drm_hwmon("card0", "hwmon4") / "power1_input", "2000000\n");
    EXPECT_EQ(find(), (drm_hwmon("card0", "hwmon4") / "power1_input").generic_string());

    write_file(drm_hwmon("card0", "hwmon4") / "power1_average", "3000000\n");
    EXPECT_EQ(find(), (drm_hwmon("card0", "hwmon4") / "power1_average").generic_string());
}

TEST_F(Sampling, DiscoveryFindsThePowerFileInsideAHwmonClassEntry) {
    write_file(hwmon("hwmon3") / "power1_input", "5000000\n");
    write_file(hwmon("nothwmon") / "power1_input", "5000000\n");
    EXPECT_EQ(find(), (hwmon("hwmon3") / "power1_input").generic_string());
}

TEST_F(Sampling, DiscoverySkipsEmptyFilesAndHiddenOrForeignEntries) {
    write_file(drm_hwmon("card0", "hwmon0") / "power1_average", "");
    write_file(drm_hwmon(".card1", "hwmon0") / "power1_input", "1\n");
    write_file(drm_hwmon("card2", "temp0") / "power1_input", "1\n");
    EXPECT_EQ(find(), "");

    write_file(drm_hwmon("card0", "hwmon0") / "power1_input", "7000000\n");
    EXPECT_EQ(find(), (drm_hwmon("card0", "hwmon0") / "power1_input").generic_string());
}

TEST_F(Sampling, DiscoveryWithoutRootsFindsNothingAndLeavesThePathAlone) {
    char path[512] = "unchanged";
    EXPECT_FALSE(find_power_file(PowerRoots{"/nonexistent/a", "/nonexistent/b"}, path));
    EXPECT_STREQ(path, "unchanged");
}

TEST_F(Sampling, DiscoveredPathIsCutAt511Characters) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows paths are limited to 260 characters";
#endif
    fs::path deep = dir_.path() / std::string(150, 'a') / std::string(150, 'b') / std::string(150, 'c');
    PowerRoots roots{(deep / "drm").generic_string(), roots_.hwmon};
    fs::path file = deep / "drm" / "card0" / "device" / "hwmon" / "hwmon0" / "power1_input";
    write_file(file, "1000000\n");
    ASSERT_GT(file.generic_string().size(), 511u);
    char path[512];
    ASSERT_TRUE(find_power_file(roots, path));
    EXPECT_EQ(std::strlen(path), 511u);
    EXPECT_EQ(std::string(path), file.generic_string().substr(0, 511));
}

TEST_F(Sampling, TextBarRule) {
    struct Case {
        double watts, scale;
        int hashes;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {45, 90, 20}, {0.5, 1.0, 20}, {10, 0, 0},     {10, -1, 0},   {-5, 10, 0},
        {1000, 10, 40}, {10.6, 40, 11}, {10.4, 40, 10}, {inf, inf, 0}, {0, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.watts) + " / " + std::to_string(c.scale));
        EXPECT_EQ(text_bar_fill(c.watts, c.scale), c.hashes);
        EXPECT_EQ(text_bar(c.watts, c.scale), bar(c.hashes));
    }
}

TEST_F(Sampling, PowerFileSourceReadsMicrowatts) {
    fs::path file = drm_hwmon("card0", "hwmon1") / "power1_average";
    write_file(file, "15000000\n");
    std::string out = apptest::stdout_of(do_track);
    EXPECT_EQ(out, "voltrace: source: " + file.generic_string() + "\n      0s   15.0W |" + bar(40) + "|\n");
    EXPECT_TRUE(g_tracking);
    EXPECT_TRUE(g_have_gpu);
    EXPECT_FALSE(g_have_nv);
    EXPECT_STREQ(g_sensor, file.generic_string().c_str());
    ASSERT_EQ(g_samples.size(), 1u);
    EXPECT_DOUBLE_EQ(g_samples[0].watts, 15.0);
    EXPECT_DOUBLE_EQ(g_mx, 15.0);
}

TEST_F(Sampling, NvidiaSmiIsPreferredAndThePowerFileKeptAsFallback) {
    fs::path file = drm_hwmon("card0", "hwmon1") / "power1_input";
    write_file(file, "15000000\n");
    nv_.print("42.5\n");
    std::string out = apptest::stdout_of(do_track);
    EXPECT_EQ(out.substr(0, out.find('\n')), "voltrace: source: nvidia-smi");
    EXPECT_TRUE(g_have_nv);
    EXPECT_STREQ(g_sensor, file.generic_string().c_str());
    EXPECT_DOUBLE_EQ(g_w_last, 42.5);
}

TEST_F(Sampling, NvidiaSmiReadingsAndTheirFallbacks) {
    struct Case {
        const char* name;
        const char* output;  // nullptr: prints nothing
        bool sensor;
        double watts;  // < 0: the source is lost
        bool still_nv;
    };
    const Case cases[] = {
        {"number", "57.25\n", false, 57.25, true},
        {"not available", "[N/A]\n", false, 0.0, true},
        {"negative, file fallback", "-3.0\n", true, 15.0, true},
        {"negative, no file", "-3.0\n", false, -1, true},
        {"infinite, file fallback", "inf\n", true, 15.0, true},
        {"not a number, no file", "nan\n", false, -1, true},
        {"silent, file takes over", nullptr, true, 15.0, false},
        {"silent, no file", nullptr, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apptest::reset_app_state();
        g_power_roots = roots_;
        fs::remove_all(dir_.path() / "drm");
        if (c.sensor) write_file(drm_hwmon("card0", "hwmon0") / "power1_input", "15000000\n");
        nv_.print("1\n");
        apptest::stdout_of(do_track);
        ASSERT_TRUE(g_have_nv);
        if (c.output) nv_.print(c.output); else nv_.remove();

        std::string out = apptest::stdout_of(tick);
        EXPECT_EQ(g_have_nv, c.still_nv);
        if (c.watts < 0) {
            EXPECT_EQ(out, "voltrace: lost GPU power source\n");
            EXPECT_FALSE(g_tracking);
            EXPECT_EQ(g_samples.size(), 1u);
        } else {
            ASSERT_EQ(g_samples.size(), 2u);
            EXPECT_DOUBLE_EQ(g_samples[1].watts, c.watts);
            EXPECT_EQ(out.substr(0, 8), "      1s");
        }
    }
}

TEST_F(Sampling, NonFinitePowerFileReadingLosesTheSource) {
    fs::path file = hwmon("hwmon0") / "power1_input";
    write_file(file, "20000000\n");
    apptest::stdout_of(do_track);
    write_file(file, "inf\n");
    EXPECT_EQ(apptest::stdout_of(tick), "voltrace: lost GPU power source\n");
    EXPECT_DOUBLE_EQ(g_mx, 20.0);
    EXPECT_DOUBLE_EQ(g_w_mx, 20.0);
}

TEST_F(Sampling, ConsoleLineShowsIndexWattsAndBarAgainstTheLargestReading) {
    fs::path file = hwmon("hwmon0") / "power1_input";
    write_file(file, "90000000\n");
    apptest::stdout_of(do_track);
    write_file(file, "10000000\n");
    apptest::stdout_of(tick);
    write_file(file, "45000000\n");
    EXPECT_EQ(apptest::stdout_of(tick), "      2s   45.0W |" + bar(20) + "|\n");
    EXPECT_DOUBLE_EQ(g_w_mn, 10.0);
    EXPECT_DOUBLE_EQ(g_w_mx, 90.0);
}

TEST_F(Sampling, ReadingsBelowOneWattKeepTheBarScaleAtOne) {
    write_file(hwmon("hwmon0") / "power1_input", "500000\n");
    std::string out = apptest::stdout_of(do_track);
    EXPECT_NE(out.find("      0s    0.5W |" + bar(20) + "|\n"), std::string::npos) << out;
    EXPECT_DOUBLE_EQ(g_mx, 1.0);
}

TEST_F(Sampling, The121stReadingDropsTheOldestButNotItsStatistics) {
    fs::path file = hwmon("hwmon0") / "power1_input";
    write_file(file, "500000000\n");
    apptest::stdout_of(do_track);
    write_file(file, "10000000\n");
    for (int i = 1; i < 120; ++i) apptest::stdout_of(tick);
    ASSERT_EQ(g_samples.size(), 120u);
    EXPECT_DOUBLE_EQ(g_samples.front().watts, 500.0);

    std::string out = apptest::stdout_of(tick);
    EXPECT_EQ(out.substr(0, 8), "    119s");
    ASSERT_EQ(g_samples.size(), 120u);
    EXPECT_DOUBLE_EQ(g_samples.front().watts, 10.0);
    EXPECT_DOUBLE_EQ(g_w_mx, 500.0);
    EXPECT_DOUBLE_EQ(g_w_mn, 10.0);
    EXPECT_DOUBLE_EQ(g_mx, 500.0);
}

TEST_F(Sampling, LostSourceStopsSamplingUntilRefresh) {
    fs::path file = hwmon("hwmon0") / "power1_input";
    write_file(file, "20000000\n");
    apptest::stdout_of(do_track);
    fs::remove(file);
    EXPECT_EQ(apptest::stdout_of(tick), "voltrace: lost GPU power source\n");
    EXPECT_FALSE(g_tracking);
    EXPECT_EQ(apptest::stdout_of(tick), "");
    EXPECT_EQ(apptest::stdout_of(do_stop), "");  // already stopped
    EXPECT_EQ(g_samples.size(), 1u);
    EXPECT_DOUBLE_EQ(g_w_last, 20.0);

    write_file(file, "30000000\n");
    std::string out = apptest::stdout_of(do_track);
    EXPECT_NE(out.find("      0s   30.0W"), std::string::npos) << out;
    EXPECT_TRUE(g_tracking);
    EXPECT_EQ(g_samples.size(), 1u);
}

TEST_F(Sampling, NoSourceReportsAndKeepsTheStatistics) {
    g_w_mx = 77;
    g_mx = 77;
    g_samples = {{1.0}, {2.0}};
    EXPECT_EQ(apptest::stdout_of(do_track),
              "voltrace: no GPU found (no nvidia-smi, no DRM/hwmon power sensor)\n");
    EXPECT_FALSE(g_tracking);
    EXPECT_FALSE(g_have_gpu);
    EXPECT_TRUE(g_samples.empty());
    EXPECT_DOUBLE_EQ(g_w_mx, 77.0);
    EXPECT_DOUBLE_EQ(g_mx, 77.0);
    EXPECT_EQ(apptest::stdout_of(tick), "");
}

}  // namespace
