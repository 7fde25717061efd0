/*
 * Builds a small copy of the thermal and power-supply directories in the temporary directory and
 * checks the two strings mk_log_values returns for it, temperature first and battery second. A
 * test writes its files with put and then calls values, which passes both directory paths, so the
 * machine's own sensors play no part. The tree belongs to the fixture: it is created before each
 * test and removed afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "mosskit/runtime/service.hpp"

namespace fs = std::filesystem;

namespace {

// A private copy of the two sysfs class directories, built per test.
class LogValues : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps test processes that run at the same time out of each other's
        // tree.
        root_ = fs::temp_directory_path() / ("mk_sysfs_" + std::to_string(std::random_device{}()));
        fs::create_directories(thermal());
        fs::create_directories(supply());
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path thermal() const { return root_ / "thermal"; }
    fs::path supply() const { return root_ / "power_supply"; }
    static void put(const fs::path& file, const std::string& text) {
        // An ofstream does not create directories, so without this the write would fail without a
        // word.
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    std::vector<std::string> values() const { return mk_log_values(thermal().string(), supply().string()); }

    fs::path root_;
};

}  // namespace

TEST_F(LogValues, HottestZoneAndFirstReadableBattery) {
    put(thermal() / "thermal_zone0/temp", "45000\n");
    put(thermal() / "thermal_zone1/temp", "52000\n");
    put(thermal() / "thermal_zone2/temp", "n/a\n");        // no number: skipped
    fs::create_directories(thermal() / "thermal_zone3");   // no file: skipped
    put(thermal() / "cooling_device0/temp", "99000\n");    // not a thermal zone
    put(supply() / "AC/capacity", "100\n");                // not a battery
    put(supply() / "bat9/capacity", "7\n");                // prefix is upper case only
    put(supply() / "BAT0/capacity", "unknown\n");
    put(supply() / "BAT1/capacity", "81\n");
    // 52000 beats 45000, and the cooling device's 99000 would win if directory names were not
    // checked. BAT0 holds no number, so the battery value comes from BAT1.
    EXPECT_EQ(values(), (std::vector<std::string>{"52000", "81"}));
}

TEST_F(LogValues, EmptyWhenNothingUsableIsThere) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // relative to the root
        std::vector<std::string> expected;
    };
    // Zero is still reported as a temperature while -5000 is not; a battery's -3 passes through
    // unchanged.
    const Case cases[] = {
        {"empty directories", {}, {"", ""}},
        {"only negative temperatures", {{"thermal/thermal_zone0/temp", "-5000"}}, {"", ""}},
        {"a negative battery reading is kept",
         {{"thermal/thermal_zone0/temp", "0"}, {"power_supply/BAT0/capacity", "-3"}},
         {"0", "-3"}},
        {"batteries without a capacity file", {{"power_supply/BAT0/status", "Full"}}, {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture. Without the rebuild, the -3 written for BAT0 in the third
        // case would still be there in the fourth, which expects two empty strings.
        fs::remove_all(root_);
        fs::create_directories(thermal());
        fs::create_directories(supply());
        for (const auto& [name, text] : c.files) put(root_ / name, text);
        EXPECT_EQ(values(), c.expected);
    }
}

TEST_F(LogValues, MissingDirectoriesGiveEmptyStrings) {
    fs::remove_all(root_);
    EXPECT_EQ(values(), (std::vector<std::string>{"", ""}));
}
