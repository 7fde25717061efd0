// Power source discovery and readings against fixture trees: DRM cards and
// the hwmon class under a scratch directory, a stand-in NVML library, and
// nvidia-smi replaced by a stand-in on PATH.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#if !defined(_WIN32)
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include "app/app_state.hpp"
#include "app/lane.hpp"
#include "app/power/attribute_file.hpp"
#include "app/power/counter_rate.hpp"
#include "app/power/directory.hpp"
#include "app/power/hwmon_source.hpp"
#include "app/power/numbers.hpp"
#include "app/power/monotonic.hpp"
#include "app/sampler_thread.hpp"
#include "app/power/platform_sources.hpp"
#include "app/text_bar.hpp"
#include "app/views.hpp"
#include "mosskit/widgets/label.hpp"
#include "tests/app/app_fixture.hpp"

namespace fs = std::filesystem;
using apptest::first_line;
using apptest::held_watts;
using apptest::set_env;
using apptest::write_file;

namespace {

const std::string kNoGpu = std::string(no_gpu_message()) + "\n";
const char* const kAsleep = "voltrace: GPU asleep (not polled)";
const char* const kLost = "voltrace: lost GPU power source\n";

std::string bar(int hashes) { return std::string(hashes, '#') + std::string(40 - hashes, '-'); }
double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

class Sampling : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::reset_app_state();
        apptest::create_offscreen_widgets();
        s_ = std::make_unique<apptest::TestSampler>(apptest::scratch_roots(dir_, nv_));
    }
    void TearDown() override {
        s_.reset();
        apptest::reset_app_state();
    }

    std::string track() { return s_->track(); }
    std::string sample() { return s_->sample(); }
    const GpuState& primary() const { return s_->primary(); }
    bool sampling() const { return s_->sampler().sampling(); }

    fs::path card(const std::string& name) { return dir_.path() / "drm" / name; }
    fs::path drm_hwmon(const std::string& c, const std::string& hwmon) {
        return card(c) / "device" / "hwmon" / hwmon;
    }
    // A hwmon-class device with a driver name.
    fs::path hwmon(const std::string& entry, const char* name = "amdgpu\n") {
        fs::path dir = dir_.path() / "hwmon" / entry;
        if (name) write_file(dir / "name", name);
        return dir;
    }
    void runtime_status(const fs::path& device, const char* state) {
        write_file(device / "power" / "runtime_status", std::string(state) + "\n");
    }
    // An NVIDIA display function and its audio function under the PCI root.
    fs::path nvidia_pci(const char* state) {
        fs::path gpu = dir_.path() / "pci" / "0000:01:00.0";
        write_file(gpu / "vendor", "0x10de\n");
        write_file(gpu / "class", "0x030000\n");
        runtime_status(gpu, state);
        fs::path audio = dir_.path() / "pci" / "0000:01:00.1";
        write_file(audio / "vendor", "0x10de\n");
        write_file(audio / "class", "0x040300\n");
        runtime_status(audio, "active");
        return gpu;
    }
    std::string path_of(const fs::path& p) { return p.generic_string(); }

    apptest::ScratchDir dir_;
    apptest::ScratchDir bin_;
    apptest::FakeNvidiaSmi nv_{bin_.path()};
    std::unique_ptr<apptest::TestSampler> s_;
};

TEST(ReadingText, OnlyOnePlainDecimalNumberInRangeIsAReading) {
    struct Case {
        const char* text;
        bool ok;
        double watts;
    };
    const Case watts_cases[] = {
        {"45", true, 45},         {" 45.25 \n", true, 45.25}, {"45.", true, 45},
        {".5", true, 0.5},        {"1e3", true, 1000},        {"2.5E-1\r\n", true, 0.25},
        {"0", true, 0},           {"10000", true, 10000},     {"10000.5", false, 0},
        {"1e308", false, 0},      {"1e999", false, 0},        {"[N/A]", false, 0},
        {"[Not Supported]", false, 0}, {"hello world", false, 0}, {"", false, 0},
        {"45,75", false, 0},      {"0x20", false, 0},         {"45.0abc", false, 0},
        {"-3.0", false, 0},       {"+3", false, 0},           {"inf", false, 0},
        {"nan", false, 0},        {".", false, 0},            {"1e", false, 0},
        {"4 5", false, 0},        {"\x01\xff\x7f", false, 0},
    };
    for (const Case& c : watts_cases) {
        SCOPED_TRACE(c.text);
        double w = -1;
        EXPECT_EQ(watts_from_text(c.text, w), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(w, c.watts);
        }
    }
    double w = -1;
    EXPECT_TRUE(watts_from_microwatts_text("15000000\n", w));
    EXPECT_DOUBLE_EQ(w, 15.0);
    EXPECT_FALSE(watts_from_microwatts_text("99999999999999999999", w));  // 1e14 W
    EXPECT_FALSE(watts_from_microwatts_text("-1", w));

    std::uint64_t uj = 0;
    EXPECT_TRUE(parse_counter("18446744073709551615\n", uj));
    EXPECT_EQ(uj, UINT64_MAX);
    for (const char* bad : {"18446744073709551616", "12.5", "", "-1", "0x10"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_counter(bad, uj));
    }
}

TEST(ReadingText, EnergyCounterIncreaseOverTime) {
    struct Case {
        std::uint64_t before, now;  // microjoules
        double seconds;
        bool ok;
        double watts;
    };
    const Case cases[] = {
        {1000000, 26000000, 1.0, true, 25.0},
        {0, 500000, 0.5, true, 1.0},
        {5000000, 5000000, 1.0, true, 0.0},
        {26000000, 1000000, 1.0, false, 0},    // counter reset
        {1000000, 2000000, 0.0, false, 0},     // no time passed
        {1000000, 2000000, 0.01, false, 0},    // too little for the counter's resolution
        {0, 20000000000ull, 1.0, false, 0},    // 20 kW is no GPU
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.now));
        double w = -1;
        EXPECT_EQ(counter_watts(c.before, 100.0, c.now, 100.0 + c.seconds, 1e-6, w), c.ok);
        if (c.ok) {
            EXPECT_NEAR(w, c.watts, 1e-9);
        }
    }
}

TEST(Directory, EntriesInNumericOrder) {
    apptest::ScratchDir dir;
    for (const char* name : {"card10", "card2", "card1", ".hidden", "hwmon0", "card0-DP-1"})
        write_file(dir.path() / name / "x", "");
    EXPECT_EQ(directory_entries(dir.generic()),
              (std::vector<std::string>{"card1", "card2", "card10", "card0-DP-1", "hwmon0"}));
    EXPECT_TRUE(directory_entries(dir.generic() + "/missing").empty());
}

TEST(AttributeFile, FirstLineOfARegularFileAtMost63Bytes) {
    apptest::ScratchDir dir;
    std::string line;
    write_file(dir.path() / "ok", "45000000\nsecond\n");
    EXPECT_TRUE(read_attribute_line((dir.path() / "ok").string(), line));
    EXPECT_EQ(line, "45000000");
    write_file(dir.path() / "edge", std::string(63, '7'));
    EXPECT_TRUE(read_attribute_line((dir.path() / "edge").string(), line));
    // A megabyte of digits is not cut into a number.
    write_file(dir.path() / "long", std::string(1 << 20, '7') + "\n");
    EXPECT_FALSE(read_attribute_line((dir.path() / "long").string(), line));
    write_file(dir.path() / "empty", "");
    EXPECT_FALSE(read_attribute_line((dir.path() / "empty").string(), line));
    EXPECT_FALSE(read_attribute_line(dir.path().string(), line));  // a directory
    EXPECT_FALSE(read_attribute_line((dir.path() / "missing").string(), line));
#if !defined(_WIN32)
    // A FIFO without a writer would block fopen for ever.
    std::string fifo = (dir.path() / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(read_attribute_line(fifo, line));
    EXPECT_LT(seconds_since(start), 1.0);
#endif
}

// A file read every tick stays open; what its path names is read all the
// same, whatever happens to the file in between.
TEST(AttributeFile, AKeptFileReadsWhatItsPathNames) {
    apptest::ScratchDir dir;
    const fs::path path = dir.path() / "power1_average";
    KeptAttribute kept(path.string());
    std::string line;
    EXPECT_FALSE(kept.read_line(line));  // not there yet
    struct Step {
        const char* what;
        std::function<void()> change;
        bool reads;
        const char* text;
    };
    const Step steps[] = {
        {"written", [&] { write_file(path, "45000000\n"); }, true, "45000000"},
        {"written again in place", [&] { write_file(path, "46000000\n"); }, true, "46000000"},
        {"removed", [&] { fs::remove(path); }, false, ""},
        {"made again", [&] { write_file(path, "47000000\n"); }, true, "47000000"},
        {"replaced by a new file",
         [&] {
             write_file(dir.path() / "next", "48000000\n");
             fs::rename(dir.path() / "next", path);
         },
         true, "48000000"},
        {"replaced by a directory",
         [&] {
             fs::remove(path);
             fs::create_directory(path);
         },
         false, ""},
        {"a file once more",
         [&] {
             fs::remove(path);
             write_file(path, "49000000\n");
         },
         true, "49000000"},
        {"too long a line", [&] { write_file(path, std::string(200, '7').append("\n")); }, false, ""},
    };
    for (const Step& s : steps) {
        s.change();
        line.clear();
        EXPECT_EQ(kept.read_line(line), s.reads) << s.what;
        if (s.reads) {
            EXPECT_EQ(line, s.text) << s.what;
        }
    }
#if !defined(_WIN32)
    // Kept open between reads: a descriptor of this process names the file,
    // and tells without a read whether it is still there.
    write_file(path, "50000000\n");
    ASSERT_TRUE(kept.read_line(line));
    EXPECT_TRUE(kept.still_there());
    int open_on_path = 0;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(fd.path(), ec) == path) ++open_on_path;
    }
    EXPECT_EQ(open_on_path, 1);
    fs::remove(path);
    EXPECT_FALSE(kept.still_there()) << "removed";
    write_file(path, "51000000\n");
    EXPECT_FALSE(kept.still_there()) << "made again, not read yet";
    ASSERT_TRUE(kept.read_line(line));
    EXPECT_TRUE(kept.still_there());
    // That yes vouches for one read only: a file replaced after it is read
    // anew by the read after.
    ASSERT_TRUE(kept.read_line(line));
    write_file(dir.path() / "next", "52000000\n");
    fs::rename(dir.path() / "next", path);
    ASSERT_TRUE(kept.read_line(line));
    EXPECT_EQ(line, "52000000");
    // A read that fails keeps nothing, though the file is still linked: so
    // a removed device's sysfs file, which still looks linked but answers
    // ENODEV, is not taken for one still there.
    write_file(path, "");
    EXPECT_FALSE(kept.read_line(line));
    EXPECT_FALSE(kept.still_there()) << "a read that failed";
    fs::remove(path);
    fs::create_directory(path);
    EXPECT_FALSE(kept.read_line(line));
    EXPECT_FALSE(kept.still_there()) << "a directory in its place";
#else
    EXPECT_FALSE(kept.still_there()) << "nothing is kept open";
#endif
}

TEST_F(Sampling, DiscoveryPrefersDrmCardsInNumericOrderThenGpuHwmonAndAverageOverInput) {
    write_file(hwmon("hwmon0") / "power1_average", "1000000\n");
    EXPECT_EQ(first_line(track()), "voltrace: source: " + path_of(hwmon("hwmon0") / "power1_average"));

    write_file(drm_hwmon("card10", "hwmon1") / "power1_input", "2000000\n");
    EXPECT_EQ(first_line(track()), "voltrace: source: " + path_of(drm_hwmon("card10", "hwmon1") / "power1_input"));

    write_file(drm_hwmon("card2", "hwmon12") / "power1_input", "3000000\n");
    write_file(drm_hwmon("card2", "hwmon3") / "power1_input", "3000000\n");
    EXPECT_EQ(first_line(track()), "voltrace: source: " + path_of(drm_hwmon("card2", "hwmon3") / "power1_input"));

    write_file(drm_hwmon("card2", "hwmon3") / "power1_average", "4000000\n");
    EXPECT_EQ(first_line(track()), "voltrace: source: " + path_of(drm_hwmon("card2", "hwmon3") / "power1_average"));

    // Connectors and render nodes lead to no card of their own.
    write_file(drm_hwmon("card0-DP-1", "hwmon9") / "power1_input", "5000000\n");
    write_file(drm_hwmon("renderD128", "hwmon9") / "power1_input", "5000000\n");
    EXPECT_EQ(first_line(track()), "voltrace: source: " + path_of(drm_hwmon("card2", "hwmon3") / "power1_average"));
}

TEST_F(Sampling, HwmonClassTakesOnlyGpuDrivers) {
    write_file(hwmon("hwmon0", "zenpower\n") / "power1_input", "65000000\n");
    write_file(hwmon("hwmon1", "BAT0\n") / "power1_input", "9000000\n");
    write_file(hwmon("hwmon2", "acpi_power_meter\n") / "power1_average", "120000000\n");
    write_file(hwmon("hwmon3", nullptr) / "power1_input", "1000000\n");  // no name at all
    EXPECT_EQ(track(), kNoGpu);

    write_file(hwmon("hwmon4", " amdgpu \n") / "power1_input", "33000000\n");
    std::string out = track();
    EXPECT_EQ(first_line(out), "voltrace: source: " + path_of(hwmon("hwmon4") / "power1_input"));
    EXPECT_NE(out.find("      0s   33.0W"), std::string::npos) << out;
}

TEST_F(Sampling, UnreadablePowerTextIsNoSourceAndTheNextFileIsTried) {
    write_file(drm_hwmon("card0", "hwmon0") / "power1_average", "");
    write_file(drm_hwmon("card0", "hwmon0") / "power1_input", "0x20\n");
    write_file(drm_hwmon("card1", "hwmon1") / "power1_average", "45,75\n");
    EXPECT_EQ(track(), kNoGpu);
    write_file(drm_hwmon("card1", "hwmon1") / "power1_input", "45750000\n");
    std::string out = track();
    EXPECT_EQ(out, "voltrace: source: " + path_of(drm_hwmon("card1", "hwmon1") / "power1_input") +
                       "\n      0s   45.8W |" + bar(40) + "|\n");
}

TEST_F(Sampling, EnergyCounterWithoutPowerFileGivesWattsFromItsIncrease) {
    fs::path dir = drm_hwmon("card0", "hwmon2");
    write_file(dir / "energy2_input", "1\n");
    write_file(dir / "power1_max", "0\n");
    EXPECT_EQ(first_line(track()), "voltrace: source: " + path_of(dir / "energy2_input"));

    write_file(dir / "energy1_input", "1000000\n");
    auto before_base = std::chrono::steady_clock::now();
    // Refresh only sets the baseline: the source line and no reading.
    EXPECT_EQ(track(), "voltrace: source: " + path_of(dir / "energy1_input") + "\n");
    EXPECT_TRUE(sampling());
    auto after_base = std::chrono::steady_clock::now();

    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // time for the counter to move
    write_file(dir / "energy1_input", "6000000\n");  // 5 J more
    auto before_read = std::chrono::steady_clock::now();
    std::string out = sample();
    double longest = seconds_since(before_base), shortest = std::chrono::duration<double>(before_read - after_base).count();
    ASSERT_EQ(held_watts(0).size(), 1u) << out;
    EXPECT_GE(held_watts(0)[0], 5.0 / longest - 1e-6);
    EXPECT_LE(held_watts(0)[0], 5.0 / shortest + 1e-6);

    // A counter that went back sets a new baseline: no reading, the source stays.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    write_file(dir / "energy1_input", "10\n");
    EXPECT_EQ(sample(), "");
    EXPECT_TRUE(sampling());
    EXPECT_EQ(held_watts(0).size(), 1u);

    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    write_file(dir / "energy1_input", "1000010\n");
    EXPECT_EQ(sample().substr(0, 8), "      3s");
    EXPECT_GT(held_watts(0)[1], 0.0);

    // With a power file in the same directory the counter is not used.
    write_file(dir / "power1_input", "7000000\n");
    EXPECT_EQ(first_line(track()), "voltrace: source: " + path_of(dir / "power1_input"));
}

TEST_F(Sampling, DiscoveredPathIsCutAt511CharactersAndStillRead) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows paths are limited to 260 characters";
#endif
    fs::path deep = dir_.path() / std::string(150, 'a') / std::string(150, 'b') / std::string(150, 'c');
    PowerRoots roots = apptest::scratch_roots(dir_, nv_);
    roots.drm = (deep / "drm").generic_string();
    s_->set_roots(roots);
    fs::path file = deep / "drm" / "card0" / "device" / "hwmon" / "hwmon0" / "power1_input";
    write_file(file, "1000000\n");
    ASSERT_GT(file.generic_string().size(), 511u);
    std::string out = track();
    EXPECT_EQ(first_line(out), "voltrace: source: " + file.generic_string().substr(0, 511));
    EXPECT_NE(out.find("      0s    1.0W"), std::string::npos) << out;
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
    EXPECT_EQ(track(), "voltrace: source: " + path_of(file) + "\n      0s   15.0W |" + bar(40) + "|\n");
    EXPECT_TRUE(sampling());
    EXPECT_TRUE(g_view.have_gpu);
    EXPECT_EQ(g_status_label->text, "voltrace: source: " + path_of(file));
    EXPECT_EQ(held_watts(0), std::vector<double>{15.0});
    EXPECT_DOUBLE_EQ(primary().bar_scale_w, 15.0);
    EXPECT_EQ(primary().kind, "hwmon");
}

TEST_F(Sampling, NvidiaSmiIsPreferredAndThePowerFileKeptAsFallback) {
    fs::path file = drm_hwmon("card0", "hwmon1") / "power1_input";
    write_file(file, "15000000\n");
    nv_.print("42.5\n");
    std::string out = track();
    EXPECT_EQ(out, "voltrace: source: nvidia-smi\n      0s   42.5W |" + bar(40) + "|\n");
    EXPECT_DOUBLE_EQ(primary().last_w, 42.5);
    EXPECT_EQ(primary().kind, "nvidia-smi");
    nv_.remove();  // nvidia-smi gone: the file answers, for good
    EXPECT_EQ(sample().substr(0, 17), "      1s   15.0W ");
    nv_.print("42.5\n");
    EXPECT_EQ(sample().substr(0, 17), "      2s   15.0W ");
    EXPECT_EQ(nv_.runs().size(), 3u);
    // The summary names the source the readings come from now.
    EXPECT_EQ(g_summary_label->text.rfind("voltrace: " + path_of(file).substr(0, 80) + ":", 0), 0u)
        << g_summary_label->text;
}

TEST_F(Sampling, NvidiaSmiProbeNeedsANumberAndStatusZero) {
    struct Case {
        const char* name;
        const char* output;
        int status;
    };
    const Case refused[] = {
        {"not available", "[N/A]\n", 0},
        {"not supported", "[Not Supported]\n", 0},
        {"trailing garbage", "45.0abc\n", 0},
        {"driver error after a number", "45.0\n", 9},
        {"error message", "NVIDIA-SMI has failed because it couldn't communicate with the driver\n", 9},
    };
    fs::path file = drm_hwmon("card0", "hwmon0") / "power1_input";
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.path() / "drm");
        nv_.print(c.output);
        if (c.status) nv_.exit_status(c.status);
        EXPECT_EQ(track(), kNoGpu);
        write_file(file, "45000000\n");  // the power file takes over
        EXPECT_EQ(first_line(track()), "voltrace: source: " + path_of(file));
    }
    nv_.print("57.25\n");
    EXPECT_EQ(first_line(track()), "voltrace: source: nvidia-smi");
    EXPECT_DOUBLE_EQ(primary().last_w, 57.25);
}

TEST_F(Sampling, NvidiaSmiPrintingForeverWithoutANewlineIsNoSourceAndEnded) {
    nv_.print_forever();
    EXPECT_EQ(track(), kNoGpu);
    ASSERT_EQ(nv_.runs().size(), 1u);
#if !defined(_WIN32)
    EXPECT_FALSE(apptest::process_alive(nv_.runs()[0])) << "nvidia-smi left behind";
#endif
}

TEST_F(Sampling, NvidiaSmiReadingsAndTheirFallbacks) {
    struct Case {
        const char* name;
        const char* output;  // nullptr: prints nothing and fails
        int status;
        bool sensor;
        double watts;  // < 0: the source is lost
        bool still_nv;
    };
    const Case cases[] = {
        {"number", "57.25\n", 0, false, 57.25, true},
        {"not available, file fallback", "[N/A]\n", 0, true, 15.0, true},
        {"not available, no file", "[N/A]\n", 0, false, -1, true},
        {"not supported, no file", "[Not Supported]\n", 0, false, -1, true},
        {"trailing garbage, file fallback", "45.0abc\n", 0, true, 15.0, true},
        {"error status after a number", "45.0\n", 9, false, -1, true},
        {"negative, file fallback", "-3.0\n", 0, true, 15.0, true},
        {"silent, file takes over", nullptr, 0, true, 15.0, false},
        {"silent, no file", nullptr, 0, false, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.path() / "drm");
        if (c.sensor) write_file(drm_hwmon("card0", "hwmon0") / "power1_input", "15000000\n");
        nv_.print("1\n");
        ASSERT_EQ(first_line(track()), "voltrace: source: nvidia-smi");
        if (c.output) nv_.print(c.output); else nv_.remove();
        if (c.status) nv_.exit_status(c.status);

        std::string out = sample();
        if (c.watts < 0) {
            EXPECT_EQ(out, kLost);
            EXPECT_TRUE(sampling());  // asked again, with the views showing the gap
            EXPECT_TRUE(primary().lost);
            EXPECT_EQ(held_watts(0).size(), 1u);
        } else {
            ASSERT_EQ(held_watts(0).size(), 2u) << out;
            EXPECT_DOUBLE_EQ(held_watts(0)[1], c.watts);
            EXPECT_EQ(out.substr(0, 8), "      1s");
            // Whether nvidia-smi is asked again at the next reading.
            std::size_t runs = nv_.runs().size();
            sample();
            EXPECT_EQ(nv_.runs().size() > runs, c.still_nv);
        }
    }
}

TEST_F(Sampling, HungNvidiaSmiIsKilledAfterThreeSecondsAndTheGpuLost) {
    nv_.print("50.0\n");
    ASSERT_EQ(first_line(track()), "voltrace: source: nvidia-smi");
    nv_.sleep(30);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sample(), kLost);
    EXPECT_GE(seconds_since(start), 2.9);  // its deadline, not the child's 30 s
#if !defined(_WIN32)
    EXPECT_FALSE(apptest::process_alive(nv_.runs().back())) << "nvidia-smi left behind";
#endif
    EXPECT_TRUE(sampling());
}

// The sampler on its own thread, its snapshots waited for as the window does.
class SamplingThread : public Sampling {
protected:
    void start() {
        SamplerConfig config;
        config.roots = apptest::scratch_roots(dir_, nv_);
        thread_ = std::make_unique<SamplerThread>(config, [] {});
    }
    // Waits (at most a safety bound) for text among the console lines.
    bool wait_for_line(const std::string& text) {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             std::chrono::steady_clock::now() < end;) {
            for (const Snapshot& s : thread_->take())
                for (const std::string& line : s.console) printed_ += line + "\n";
            if (printed_.find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void TearDown() override {
        if (thread_) {
            EXPECT_TRUE(thread_->stop(5));
        }
        Sampling::TearDown();
    }
    std::unique_ptr<SamplerThread> thread_;
    std::string printed_;
};

TEST_F(SamplingThread, RefreshAbandonsAHungReadingAndEndsItsChild) {
    nv_.print("50.0\n");
    start();
    thread_->request(Request::refresh);
    ASSERT_TRUE(wait_for_line("      0s   50.0W")) << printed_;
    nv_.sleep(30);
    ASSERT_TRUE(nv_.wait_for_runs(2));  // the next tick's child hangs
    nv_.print("60.0\n");
    thread_->request(Request::refresh);
    EXPECT_TRUE(wait_for_line("voltrace: source: nvidia-smi\n      0s   60.0W")) << printed_;
#if !defined(_WIN32)
    EXPECT_FALSE(apptest::process_alive(nv_.runs()[1])) << "the hung child was left behind";
#endif
}

TEST_F(SamplingThread, StopAndExampleDataEndAPendingProbe) {
    nv_.sleep(30);
    start();
    for (Request action : {Request::stop, Request::example}) {
        std::size_t runs = nv_.runs().size();
        thread_->request(Request::refresh);
        ASSERT_TRUE(nv_.wait_for_runs(runs + 1));  // the probe's child is under way
        thread_->request(action);
        if (action == Request::example) {
            EXPECT_TRUE(wait_for_line("     11s   86.1W |")) << printed_;
        }
#if !defined(_WIN32)
        EXPECT_FALSE(apptest::process_alive(nv_.runs().back())) << "the probe's child was left behind";
#endif
    }
    EXPECT_EQ(printed_.find("voltrace: source"), std::string::npos) << printed_;
}

TEST_F(Sampling, ConsoleLineShowsIndexWattsAndBarAgainstTheLargestReading) {
    fs::path file = hwmon("hwmon0") / "power1_input";
    write_file(file, "90000000\n");
    track();
    write_file(file, "10000000\n");
    sample();
    write_file(file, "45000000\n");
    EXPECT_EQ(sample(), "      2s   45.0W |" + bar(20) + "|\n");
    EXPECT_DOUBLE_EQ(primary().min_w, 10.0);
    EXPECT_DOUBLE_EQ(primary().max_w, 90.0);
}

TEST_F(Sampling, ReadingsBelowOneWattKeepTheBarScaleAtOne) {
    write_file(hwmon("hwmon0") / "power1_input", "500000\n");
    std::string out = track();
    EXPECT_NE(out.find("      0s    0.5W |" + bar(20) + "|\n"), std::string::npos) << out;
    EXPECT_DOUBLE_EQ(primary().bar_scale_w, 1.0);
}

TEST_F(Sampling, MoreThan120ReadingsAreAllHeldAndTheSecondsKeepCounting) {
    fs::path file = hwmon("hwmon0") / "power1_input";
    write_file(file, "500000000\n");
    track();
    write_file(file, "10000000\n");
    for (int i = 1; i < 130; ++i) sample();
    std::vector<double> held = held_watts(0);
    ASSERT_EQ(held.size(), 131u - 1);
    EXPECT_DOUBLE_EQ(held.front(), 500.0);
    EXPECT_EQ(sample().substr(0, 8), "    130s");
    EXPECT_EQ(g_table->row_count(), 131);
    EXPECT_EQ(g_table->row_at(130)[0], "130");
    EXPECT_EQ(g_table->row_at(130)[1], "130");
    EXPECT_DOUBLE_EQ(primary().max_w, 500.0);
    EXPECT_DOUBLE_EQ(primary().bar_scale_w, 500.0);
}

// The primary that stops answering is asked again at every tick (three
// times, then every ten seconds); the other views go on, and when it answers
// its source line comes back with the readings.
TEST_F(Sampling, LostPrimaryIsAskedAgainAndComesBack) {
    fs::path file = hwmon("hwmon0") / "power1_input";
    write_file(file, "20000000\n");
    track();
    write_file(file, "[N/A]\n");
    EXPECT_EQ(sample(), kLost);
    EXPECT_TRUE(sampling());
    EXPECT_EQ(g_status_label->text, "voltrace: lost GPU power source");
    EXPECT_EQ(sample(), "");  // said once
    EXPECT_EQ(sample(), "");
    EXPECT_EQ(primary().failures, 3);
    // Ten seconds between attempts now: the file answering is noticed at the next one.
    write_file(file, "30000000\n");
    std::string back;
    int ticks = 0;
    while (back.empty() && ticks < 20) {
        back = sample();
        ++ticks;
    }
    EXPECT_GE(ticks, 9);
    EXPECT_LE(ticks, 11);
    EXPECT_EQ(first_line(back), "voltrace: source: " + path_of(file));
    EXPECT_NE(back.find("   30.0W |"), std::string::npos) << back;
    EXPECT_FALSE(primary().lost);
    EXPECT_EQ(g_status_label->text, "voltrace: source: " + path_of(file));
    // The views show the gap: the ticks without a reading hold none.
    EXPECT_EQ(held_watts(0), (std::vector<double>{20.0, 30.0}));
    EXPECT_EQ(g_table->row_at(1)[2], "-");
    // Stop after all that prints the summary of what is held.
    EXPECT_EQ(first_line(s_->ask(Request::stop)),
              "voltrace: stopped after 2 samples; watts min 20.0, max 30.0, last 30.0 W");
}

// A card whose directory goes is absent from the next tick on (its power
// file, kept open, is unlinked), looked for at every tick past the quick
// retries, and read as soon as it is back.
TEST_F(Sampling, ACardThatGoesIsAbsentAtOnceAndReadAgainWhenBack) {
    const fs::path file = drm_hwmon("card0", "hwmon0") / "power1_input";
    write_file(file, "30000000\n");
    ASSERT_EQ(first_line(track()), "voltrace: source: " + path_of(file));
    fs::remove_all(card("card0"));
    EXPECT_EQ(sample(), kLost);
    EXPECT_TRUE(primary().absent);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sample(), "");
    EXPECT_GE(primary().failures, 3);
    write_file(file, "31000000\n");
    const std::string back = sample();
    EXPECT_EQ(first_line(back), "voltrace: source: " + path_of(file));
    EXPECT_NE(back.find("   31.0W |"), std::string::npos) << back;
    EXPECT_FALSE(primary().absent);
}

TEST_F(Sampling, NoSourceReportsAndSamplesNothing) {
    EXPECT_EQ(track(), kNoGpu);
    EXPECT_FALSE(sampling());
    EXPECT_FALSE(g_view.have_gpu);
    EXPECT_EQ(sample(), "");
    EXPECT_EQ(s_->ask(Request::stop), "");
}

#if !defined(_WIN32)
// The power file's access time moves only when something reads it: with
// relatime, an access time older than the change time is updated by a read.
void age_access_time(const fs::path& file) {
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    timespec times[2] = {{st.st_mtim.tv_sec - 3600, 0}, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}
bool was_read(const fs::path& file) {
    struct stat st {};
    return stat(file.c_str(), &st) == 0 && st.st_atim.tv_sec >= st.st_mtim.tv_sec;
}
// Whether a read shows in the access times of dir's mount: not on noatime
// or lazytime ones, where was_read could never be true.
bool reads_show_in(const fs::path& dir) {
    const fs::path probe = dir / "atime-probe";
    write_file(probe, "1\n");
    age_access_time(probe);
    std::string text;
    std::ifstream(probe) >> text;
    const bool shown = was_read(probe);
    fs::remove(probe);
    return shown;
}
#endif

TEST_F(Sampling, SleepingCardIsNotReadUntilItWakes) {
    fs::path file = drm_hwmon("card0", "hwmon0") / "power1_input";
    write_file(file, "30000000\n");
    runtime_status(card("card0") / "device", "suspended");
#if !defined(_WIN32)
    age_access_time(file);
#endif
    EXPECT_EQ(track(), std::string(kAsleep) + "\n");
    EXPECT_EQ(g_status_label->text, kAsleep);
    EXPECT_EQ(sample(), "");  // each tick looks at the state only
    runtime_status(card("card0") / "device", "suspending");
    EXPECT_EQ(sample(), "");
#if !defined(_WIN32)
    if (reads_show_in(file.parent_path()))
        EXPECT_FALSE(was_read(file));
    else
        std::printf("not checked: reads leave the access times of this mount alone\n");
#endif
    runtime_status(card("card0") / "device", "active");
    EXPECT_EQ(sample(), "voltrace: source: " + path_of(file) + "\n      0s   30.0W |" + bar(40) + "|\n");

    // While sampling: asleep is no sample and no lost source, said once.
    runtime_status(card("card0") / "device", "suspended");
    EXPECT_EQ(sample(), std::string(kAsleep) + "\n");
    EXPECT_EQ(sample(), "");
    EXPECT_EQ(g_status_label->text, kAsleep);
    EXPECT_TRUE(sampling());
    EXPECT_FALSE(primary().lost);
    EXPECT_EQ(held_watts(0).size(), 1u);
    runtime_status(card("card0") / "device", "resuming");
    EXPECT_EQ(sample(), "      3s   30.0W |" + bar(40) + "|\n");
    EXPECT_EQ(g_status_label->text, "voltrace: source: " + path_of(file));
}

TEST_F(Sampling, AnAwakeCardIsUsedWhileAnotherSleeps) {
    write_file(drm_hwmon("card0", "hwmon0") / "power1_input", "30000000\n");
    runtime_status(card("card0") / "device", "suspended");
    write_file(hwmon("hwmon5") / "power1_input", "12000000\n");
    runtime_status(hwmon("hwmon5") / "device", "active");
    EXPECT_EQ(first_line(track()), "voltrace: source: " + path_of(hwmon("hwmon5") / "power1_input"));
    runtime_status(hwmon("hwmon5") / "device", "suspended");
    EXPECT_EQ(sample(), std::string(kAsleep) + "\n");
}

TEST_F(Sampling, SleepingNvidiaGpuIsNotAskedThroughNvidiaSmi) {
    nv_.print("50.0\n");
    fs::path gpu = nvidia_pci("suspended");
    EXPECT_EQ(track(), std::string(kAsleep) + "\n");
    EXPECT_TRUE(nv_.runs().empty());
    runtime_status(gpu, "active");
    EXPECT_EQ(first_line(sample()), "voltrace: source: nvidia-smi");
    runtime_status(gpu, "suspended");
    std::size_t runs = nv_.runs().size();
    EXPECT_EQ(sample(), std::string(kAsleep) + "\n");
    EXPECT_EQ(nv_.runs().size(), runs);
}

// What NVML is asked for at each reading: the draw, then the limit and the
// energy counter beside it.
const std::string kReading =
    "nvmlDeviceGetPowerUsage\nnvmlDeviceGetEnforcedPowerLimit\nnvmlDeviceGetTotalEnergyConsumption\n";

// The stand-in NVML library that the tests build, told what to answer
// through its environment variables and logging every call.
class Nvml : public Sampling {
protected:
    void SetUp() override {
        Sampling::SetUp();
        roots_ = apptest::scratch_roots(dir_, nv_);
        roots_.nvml = {(dir_.path() / "missing.so").generic_string(), NVML_STANDIN_LIB};
        s_->set_roots(roots_);
        log_ = (dir_.path() / "nvml.log").string();
        set_env("NVML_STANDIN_LOG", log_.c_str());
        set_env("NVML_STANDIN_NAME", "NVIDIA GeForce RTX 4090");
        set_env("NVML_STANDIN_POWER_MW", "287450");
    }
    void TearDown() override {
        Sampling::TearDown();
        for (const char* v : {"NVML_STANDIN_LOG", "NVML_STANDIN_NAME", "NVML_STANDIN_POWER_MW",
                              "NVML_STANDIN_POWER_RC", "NVML_STANDIN_INIT", "NVML_STANDIN_COUNT",
                              "NVML_STANDIN_INIT_GATE"})
            set_env(v, nullptr);
    }
    // The calls logged since the last look.
    std::string calls() {
        std::ifstream in(log_);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string fresh = all.substr(std::min(seen_, all.size()));
        seen_ = all.size();
        return fresh;
    }
    PowerRoots roots_;
    std::string log_;
    std::size_t seen_ = 0;
};

TEST_F(Nvml, PreferredOverNvidiaSmiWithItsNameAndMilliwatts) {
    nv_.print("50.0\n");
    EXPECT_EQ(track(), "voltrace: source: NVML (NVIDIA GeForce RTX 4090)\n      0s  287.4W |" + bar(40) + "|\n");
    EXPECT_EQ(g_status_label->text, "voltrace: source: NVML (NVIDIA GeForce RTX 4090)");
    set_env("NVML_STANDIN_POWER_MW", "143725");
    EXPECT_EQ(sample(), "      1s  143.7W |" + bar(20) + "|\n");
    EXPECT_TRUE(nv_.runs().empty());
    EXPECT_EQ(primary().kind, "nvml");
    EXPECT_EQ(calls(),
              "nvmlInit_v2\nnvmlDeviceGetCount_v2\nnvmlDeviceGetHandleByIndex_v2\nnvmlDeviceGetName\n"
              "nvmlDeviceGetPciInfo_v3\n" + kReading +
                  "nvmlDeviceGetCount_v2\n"  // the further devices, once device 0 answered
                  + kReading + kReading);
    s_->sampler().release();
    EXPECT_EQ(calls(), "nvmlShutdown\n");

    // A failed power query while sampling is no reading: the source is lost.
    track();
    set_env("NVML_STANDIN_POWER_RC", "3");
    EXPECT_EQ(sample(), kLost);
}

TEST_F(Nvml, NotASourceWhenItCannotAnswer) {
    struct Case {
        const char* name;
        const char* variable;
        const char* value;
    };
    const Case cases[] = {
        {"power query not supported", "NVML_STANDIN_POWER_RC", "3"},
        {"driver not loaded", "NVML_STANDIN_INIT", "9"},
        {"no device", "NVML_STANDIN_COUNT", "0"},
        {"more than a board can draw", "NVML_STANDIN_POWER_MW", "20000000"},
    };
    nv_.print("50.0\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_env(c.variable, c.value);
        EXPECT_EQ(first_line(track()), "voltrace: source: nvidia-smi");
        set_env(c.variable, nullptr);
    }
    EXPECT_EQ(first_line(track()), "voltrace: source: NVML (NVIDIA GeForce RTX 4090)");
}

TEST_F(Nvml, SuspendedDeviceIsNeitherInitialisedNorQueried) {
    fs::path gpu = nvidia_pci("suspended");
    EXPECT_EQ(track(), std::string(kAsleep) + "\n");
    EXPECT_EQ(calls(), "");
    EXPECT_TRUE(nv_.runs().empty());
    runtime_status(gpu, "active");
    EXPECT_EQ(first_line(sample()), "voltrace: source: NVML (NVIDIA GeForce RTX 4090)");
    calls();

    // Device 0's bus id names its sysfs device: only its state is looked at.
    runtime_status(gpu, "suspended");
    EXPECT_EQ(sample(), std::string(kAsleep) + "\n");
    EXPECT_EQ(sample(), "");
    EXPECT_EQ(calls(), "");
    runtime_status(gpu, "active");
    EXPECT_EQ(sample().substr(0, 8), "      3s");
    EXPECT_EQ(calls(), kReading);
}


// nvmlInit slower than the probe's deadline (seconds without the persistence
// daemon): NVML is a lost GPU, named before its device is known, and
// nvidia-smi, which reaches the same GPUs, is not run; once the init has
// returned, the next tick reads it and it says its name. The sampler runs
// its calls on lanes of their own threads, at made-up times.
TEST_F(Nvml, ASlowInitIsALostGpuReadOnceItReturns) {
    nv_.print("50.0\n");
    const fs::path gate = dir_.path() / "init-gate";  // the init returns once it exists
    set_env("NVML_STANDIN_INIT_GATE", gate.string().c_str());
    auto bell = std::make_shared<Doorbell>();
    SamplerConfig config;
    config.roots = roots_;
    config.lanes = thread_lanes(bell);
    auto sampler = std::make_unique<Sampler>(config);
    std::string printed;
    double t = 0;
    // Steps at made-up time t while the lanes work until done() holds,
    // moving t on by dt whenever they have been quiet a moment (the bound is
    // only a safety net).
    auto step_until = [&](double dt, const std::function<bool()>& done) {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             std::chrono::steady_clock::now() < end;) {
            if (std::optional<Snapshot> s = sampler->step(t))
                for (const std::string& line : s->console) printed += line + "\n";
            if (done()) return true;
            if (!bell->wait_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(20))) t += dt;
        }
        return false;
    };
    sampler->request(Request::refresh);
    ASSERT_TRUE(step_until(0, [&] { return calls().find("nvmlInit_v2") != std::string::npos; }));
    t = kBackendDeadlineSeconds + 0.1;  // the init still held at its gate
    ASSERT_TRUE(step_until(0, [&] { return sampler->sampling(); })) << printed;
    EXPECT_EQ(printed, "voltrace: source: NVML\n" + std::string(kLost));
    ASSERT_EQ(sampler->gpus().size(), 1u);
    EXPECT_EQ(sampler->gpus()[0].legend, "NVML 0");
    EXPECT_TRUE(sampler->gpus()[0].lost);

    write_file(gate, "open\n");
    const std::string back = "voltrace: source: NVML (NVIDIA GeForce RTX 4090)\n";
    ASSERT_TRUE(step_until(0.1, [&] { return printed.find(back + "  ") != std::string::npos; })) << printed;
    EXPECT_NE(printed.find("  287.4W |", printed.find(back)), std::string::npos) << printed;
    EXPECT_FALSE(sampler->gpus()[0].lost);
    EXPECT_EQ(sampler->gpus()[0].legend, "NVML 0 NVIDIA GeForce RTX 4090");
    EXPECT_TRUE(nv_.runs().empty());
    sampler.reset();
    EXPECT_TRUE(lane_threads_end_within(10));  // before the stand-in's variables go
}

}  // namespace
