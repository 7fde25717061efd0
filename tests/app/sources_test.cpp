// The power sources below sampling: device names made printable, the hwmon
// devices of a multi-tile card, and nvidia-smi's helpers ended with it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/power/device_name.hpp"
#include "app/power/discovery.hpp"
#include "app/power/smi_source.hpp"
#include "app/power/spawn.hpp"
#include "tests/app/app_fixture.hpp"

namespace fs = std::filesystem;
using apptest::set_env;
using apptest::write_file;

namespace {

TEST(DeviceName, ControlCharactersAndBrokenUtf8BecomeQuestionMarks) {
    struct Case {
        std::string name, printable;
    };
    const Case cases[] = {
        {"NVIDIA GeForce RTX 4090", "NVIDIA GeForce RTX 4090"},
        {"AMD Radeon\xe2\x84\xa2 RX 7900", "AMD Radeon\xe2\x84\xa2 RX 7900"},  // a trade mark sign stays
        {"bad\x1b]0;title\x07name", "bad?]0;title?name"},                    // a terminal's title
        {"a\x1b[2Jb\r\nc\td", "a?[2Jb??c?d"},
        {"del\x7f", "del?"},
        {"c1 \xc2\x9b" "31m", "c1 ?31m"},     // U+009B, the 8-bit CSI
        {"raw \x9b" "31m", "raw ?31m"},       // a stray continuation byte
        {"overlong \xc0\xaf", "overlong ??"},
        {"cut \xe2\x84", "cut ??"},
        {"surrogate \xed\xa0\x80", "surrogate ???"},
        {std::string("nul\0x", 5), "nul?x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printable);
        EXPECT_EQ(printable_name(c.name), c.printable);
    }
}

class Sources : public ::testing::Test {
protected:
    void TearDown() override { set_env("NVML_STANDIN_NAME", nullptr); }

    fs::path device(const std::string& card) { return dir_.path() / "drm" / card / "device"; }
    fs::path hwmon(const std::string& card, const std::string& entry, const std::string& name) {
        fs::path dir = device(card) / "hwmon" / entry;
        write_file(dir / "name", name + "\n");
        return dir;
    }

    apptest::ScratchDir dir_;
    apptest::ScratchDir bin_;
    apptest::FakeNvidiaSmi nv_{bin_.path()};
};

// A multi-tile i915 card: the card's own device and one per tile, each with
// an energy counter that the card's already includes. One GPU, the card's.
TEST_F(Sources, TilesOfACardAreNotGpusOfTheirOwn) {
    write_file(hwmon("card0", "hwmon2", "i915") / "energy1_input", "900000000\n");
    write_file(hwmon("card0", "hwmon3", "i915_gt0") / "energy1_input", "500000000\n");
    write_file(hwmon("card0", "hwmon4", "i915_gt1") / "energy1_input", "400000000\n");
    write_file(hwmon("card1", "hwmon5", "xe") / "energy2_input", "7000000\n");
#if !defined(_WIN32)
    // The hwmon class lists the same three devices of card0.
    fs::create_directories(dir_.path() / "hwmon");
    for (const char* entry : {"hwmon2", "hwmon3", "hwmon4"})
        fs::create_directory_symlink(device("card0") / "hwmon" / entry, dir_.path() / "hwmon" / entry);
    for (const char* entry : {"hwmon2", "hwmon3", "hwmon4"})
        fs::create_directory_symlink("../..", device("card0") / "hwmon" / entry / "device");
#endif
    PowerCandidates c = power_candidates(apptest::scratch_roots(dir_));
    std::vector<std::string> files;
    for (auto& f : c.files) {
        if (f->kind() == "emi") continue;
        f->read();
        files.push_back(f->legend() + " " + f->name());
    }
    std::vector<std::string> expected = {
        "card0 i915 " + (device("card0") / "hwmon" / "hwmon2" / "energy1_input").generic_string(),
        "card1 xe " + (device("card1") / "hwmon" / "hwmon5" / "energy2_input").generic_string(),
    };
    EXPECT_EQ(files, expected);
}

// A name with a control sequence reaches neither the console nor the legend.
TEST_F(Sources, NamesArePrintable) {
    write_file(hwmon("card0", "hwmon0", "amdgpu\x1b[2J") / "power1_input", "5000000\n");
    set_env("NVML_STANDIN_NAME", "NVIDIA \x1b]0;owned\x07RTX");
    PowerRoots roots = apptest::scratch_roots(dir_);
    roots.nvml = {NVML_STANDIN_LIB};
    PowerCandidates c = power_candidates(roots);
    ASSERT_EQ(c.nvml->read().outcome, Outcome::reading);
    EXPECT_EQ(c.nvml->name(), "NVML (NVIDIA ?]0;owned?RTX)");
    EXPECT_EQ(c.nvml->legend(), "NVML 0 NVIDIA ?]0;owned?RTX");
    ASSERT_FALSE(c.files.empty());
    EXPECT_EQ(c.files[0]->legend(), "card0 amdgpu?[2J");
}

#if !defined(_WIN32)
// A reading of nvidia-smi to its end: polled as the event loop does.
Reading finished(PowerSource& s) {
    Reading r = s.read();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (r.outcome == Outcome::pending && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        r = s.poll();
    }
    return r;
}

// A program that is not there, or cannot run, is missing for good; only
// another failure is worth trying again.
TEST_F(Sources, ProgramsThatCannotRunAreMissing) {
    write_file(bin_.path() / "not-a-program", "plain text\n");
    fs::permissions(bin_.path() / "not-a-program", fs::perms::owner_read);
    struct Case {
        std::string program;
        Spawned expected;
    };
    const Case cases[] = {
        {(bin_.path() / "no-such-program").string(), Spawned::missing},
        {bin_.path().string(), Spawned::missing},  // a directory
        {(bin_.path() / "not-a-program").string(), Spawned::missing},
        {nv_.program(), Spawned::started},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        SpawnedChild child;
        EXPECT_EQ(spawn_reader({c.program}, child), c.expected);
        end_child(child);
    }
}

// nvidia-smi leaves a helper holding its output: the reading is taken when it
// ends, and the helper ends with it, as its process group does.
TEST_F(Sources, NvidiaSmiHelperHoldingThePipeEndsWithTheReading) {
    nv_.print("50.0\n");
    nv_.start_helper();
    std::unique_ptr<PowerSource> smi = nvidia_smi_source(dir_.generic() + "/pci", {nv_.program()});
    Reading r = finished(*smi);
    ASSERT_EQ(r.outcome, Outcome::reading);
    EXPECT_DOUBLE_EQ(r.watts, 50.0);
    ASSERT_EQ(nv_.helpers().size(), 1u);
    EXPECT_FALSE(apptest::process_alive(nv_.helpers()[0])) << "the helper outlived the reading";
}

// A process about to end kills its children and starts no more: a child
// that another thread starts meanwhile would outlive it. In a child process
// of the test's, whose exit status says what it saw (the flag stays set).
TEST_F(Sources, AnEndingProcessKillsItsChildrenAndStartsNoMore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    nv_.sleep(30);
    // What the child saw: 0 when all went as it should.
    auto ending = [this] {
        SpawnedChild hung;
        SpawnedChild late;
        if (spawn_reader({nv_.program()}, hung) != Spawned::started) return 2;
        if (!nv_.wait_for_runs(1)) return 3;
        kill_running_children();
        if (apptest::process_alive(nv_.runs()[0])) return 4;
        if (spawn_reader({nv_.program()}, late) != Spawned::failed) return 5;
        return nv_.runs().size() == 1 ? 0 : 6;
    };
    EXPECT_EXIT(std::_Exit(ending()), ::testing::ExitedWithCode(0), "");
}

// A reading abandoned while nvidia-smi hangs: the child and its helper go.
TEST_F(Sources, AbandonedNvidiaSmiTakesItsHelperAlong) {
    nv_.print("50.0\n");
    nv_.start_helper();
    nv_.sleep(30);
    std::unique_ptr<PowerSource> smi = nvidia_smi_source(dir_.generic() + "/pci", {nv_.program()});
    ASSERT_EQ(smi->read().outcome, Outcome::pending);
    ASSERT_TRUE(nv_.wait_for_runs(1));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (nv_.helpers().empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(nv_.helpers().size(), 1u);
    smi->cancel();
    EXPECT_FALSE(apptest::process_alive(nv_.runs()[0])) << "nvidia-smi outlived its reading";
    EXPECT_FALSE(apptest::process_alive(nv_.helpers()[0])) << "its helper outlived it";
}
#endif

}  // namespace
