// Every GPU at once: discovery's set and its order, the readings of all GPUs
// in one tick, the key g switching the primary, the energy line and the power
// limits; against fixture trees, the stand-in NVML and nvidia-smi stand-ins.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/app_state.hpp"
#include "app/backend_job.hpp"
#include "app/input.hpp"
#include "app/messages.hpp"
#include "app/power/hwmon_source.hpp"
#include "app/views.hpp"
#include "mosskit/widgets/label.hpp"
#include "mosskit/widgets/list_view.hpp"
#include "tests/app/app_fixture.hpp"

namespace fs = std::filesystem;
using apptest::first_line;
using apptest::held_watts;
using apptest::set_env;
using apptest::write_file;

namespace {

std::vector<std::string> legends() {
    std::vector<std::string> names;
    for (const XGraph::Series& s : graph_series(g_view)) names.push_back(s.name);
    return names;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class Gpus : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::reset_app_state();
        apptest::create_offscreen_widgets();
        s_ = std::make_unique<apptest::TestSampler>(apptest::scratch_roots(dir_, nv_));
    }
    void TearDown() override {
        s_.reset();
        apptest::reset_app_state();
        for (const char* v : {"NVML_STANDIN_COUNT", "NVML_STANDIN_NAME", "NVML_STANDIN_NAME_1",
                              "NVML_STANDIN_POWER_MW", "NVML_STANDIN_POWER_MW_1", "NVML_STANDIN_LIMIT_MW",
                              "NVML_STANDIN_ENERGY_MJ", "NVML_STANDIN_POWER_RC", "NVML_STANDIN_POWER_RC_1"})
            set_env(v, nullptr);
    }

    fs::path device(const std::string& card) { return dir_.path() / "drm" / card / "device"; }
    // A DRM card's hwmon directory with its driver's name.
    fs::path card_hwmon(const std::string& card, const std::string& hwmon, const char* driver) {
        fs::path dir = device(card) / "hwmon" / hwmon;
        write_file(dir / "name", std::string(driver) + "\n");
        return dir;
    }
    void use_nvml() {
        PowerRoots roots = apptest::scratch_roots(dir_, nv_);
        roots.nvml = {NVML_STANDIN_LIB};
        s_->set_roots(roots);
    }
    std::string path_of(const fs::path& p) { return p.generic_string(); }
    std::string track() { return s_->track(); }
    std::string sample() { return s_->sample(); }
    const GpuState& gpu(std::size_t i) const { return s_->gpu(i); }
    std::size_t gpu_count() const { return s_->sampler().gpus().size(); }
    // The key g, and what it makes sampling print.
    std::string press_g() {
        EXPECT_FALSE(route_key(XK_g, "g"));  // the views change when sampling answers
        return s_->settle();
    }

    apptest::ScratchDir dir_;
    apptest::ScratchDir bin_;
    apptest::FakeNvidiaSmi nv_{bin_.path()};
    std::unique_ptr<apptest::TestSampler> s_;
};

// Two DRM cards, a hwmon-class device that is card0 again (counted once), one
// of its own, a CPU meter left out and a sleeping card: the set, its order
// and the legend.
TEST_F(Gpus, DiscoveryFindsEveryGpuOnceInPreferenceOrder) {
    write_file(card_hwmon("card0", "hwmon2", "amdgpu") / "power1_average", "30000000\n");
    write_file(card_hwmon("card1", "hwmon3", "i915") / "energy1_input", "5000000\n");
    write_file(card_hwmon("card2", "hwmon4", "amdgpu") / "power1_input", "7000000\n");
    write_file(device("card2") / "power" / "runtime_status", "suspended\n");
    fs::path own = dir_.path() / "hwmon" / "hwmon9";
    write_file(own / "name", "radeon\n");
    write_file(own / "power1_input", "11000000\n");
    fs::path cpu = dir_.path() / "hwmon" / "hwmon1";
    write_file(cpu / "name", "zenpower\n");
    write_file(cpu / "power1_input", "60000000\n");
#if !defined(_WIN32)
    // As in sysfs: the class entry links to the card's hwmon directory, whose
    // device link leads back to the card's device.
    fs::create_directory_symlink(device("card0") / "hwmon" / "hwmon2", dir_.path() / "hwmon" / "hwmon2");
    fs::create_directory_symlink("../..", device("card0") / "hwmon" / "hwmon2" / "device");
#endif
    std::string out = track();
    EXPECT_EQ(first_line(out), "voltrace: source: " + path_of(device("card0") / "hwmon/hwmon2/power1_average"));
    std::vector<std::string> expected = {"card0 amdgpu", "card1 i915", "hwmon9 radeon", "card2 amdgpu (asleep)"};
    EXPECT_EQ(legends(), expected);
    ASSERT_EQ(gpu_count(), 4u);
    EXPECT_EQ(gpu(1).kind, "energy");

    // Every awake GPU is read in the same tick; the sleeping one is not.
    write_file(own / "power1_input", "12000000\n");
    sleep_ms(60);
    write_file(card_hwmon("card1", "hwmon3", "i915") / "energy1_input", "8000000\n");
    EXPECT_EQ(sample().substr(0, 8), "      1s");
    EXPECT_EQ(held_watts(0).size(), 2u);
    ASSERT_EQ(held_watts(1).size(), 1u);  // the counter's first difference
    EXPECT_GT(held_watts(1)[0], 0);
    EXPECT_DOUBLE_EQ(gpu(2).last_w, 12.0);
    EXPECT_TRUE(held_watts(3).empty());

    // Awake, it joins in; a GPU other than the primary that stops answering
    // is marked and sampling goes on.
    write_file(device("card2") / "power" / "runtime_status", "active\n");
    fs::remove(own / "power1_input");
    EXPECT_EQ(sample().substr(0, 8), "      2s");
    EXPECT_DOUBLE_EQ(gpu(3).last_w, 7.0);
    expected = {"card0 amdgpu", "card1 i915", "hwmon9 radeon (lost)", "card2 amdgpu"};
    EXPECT_EQ(legends(), expected);
    EXPECT_TRUE(s_->sampler().sampling());
    // It rejoins, marked as before, when it answers again.
    write_file(own / "power1_input", "13000000\n");
    EXPECT_EQ(sample().substr(0, 8), "      3s");
    expected = {"card0 amdgpu", "card1 i915", "hwmon9 radeon", "card2 amdgpu"};
    EXPECT_EQ(legends(), expected);
    EXPECT_EQ(held_watts(2), (std::vector<double>{11.0, 12.0, 13.0}));  // and a gap
}

TEST_F(Gpus, NvmlDevicesAreGpusOfTheirOwnAndGSwitchesThePrimary) {
    use_nvml();
    set_env("NVML_STANDIN_COUNT", "2");
    set_env("NVML_STANDIN_NAME", "NVIDIA GeForce RTX 4090");
    set_env("NVML_STANDIN_POWER_MW", "287450");
    set_env("NVML_STANDIN_NAME_1", "NVIDIA RTX A2000");
    set_env("NVML_STANDIN_POWER_MW_1", "51000");
    nv_.print("99.0\n");
    EXPECT_EQ(first_line(track()), "voltrace: source: NVML (NVIDIA GeForce RTX 4090)");
    std::vector<std::string> expected = {"NVML 0 NVIDIA GeForce RTX 4090", "NVML 1 NVIDIA RTX A2000"};
    EXPECT_EQ(legends(), expected);
    EXPECT_TRUE(nv_.runs().empty());
    EXPECT_EQ(sample(), "      1s  287.4W |" + std::string(40, '#') + "|\n");
    EXPECT_EQ(held_watts(1).size(), 2u);

    EXPECT_EQ(press_g(), "voltrace: source: NVML (NVIDIA RTX A2000)\n");
    EXPECT_EQ(g_status_label->text, "voltrace: source: NVML (NVIDIA RTX A2000)");
    ASSERT_EQ(g_table->row_count(), 2);
    EXPECT_EQ(g_table->row_at(1)[2], "51.0");
    EXPECT_EQ(g_summary_label->text.substr(0, 44), "voltrace: NVML (NVIDIA RTX A2000): 2 samples");
    // Each GPU keeps its colour whichever is the primary, which the legend marks.
    std::vector<XGraph::Series> lines = graph_series(g_view);
    EXPECT_EQ(lines[0].rgb, (Srgb{200, 120, 30}));
    EXPECT_NE(lines[0].rgb, lines[1].rgb);
    EXPECT_FALSE(lines[0].marked);
    EXPECT_TRUE(lines[1].marked);
    // The console follows the new primary.
    EXPECT_EQ(sample(), "      2s   51.0W |" + std::string(40, '#') + "|\n");
    press_g();
    EXPECT_EQ(s_->sampler().primary(), 0u);
    EXPECT_EQ(g_summary_label->text.substr(0, 51), "voltrace: NVML (NVIDIA GeForce RTX 4090): 3 samples");
}

TEST_F(Gpus, OneNvidiaSmiRunAnswersEveryLine) {
    nv_.print("50.0\n30.5\n");
    EXPECT_EQ(track(), "voltrace: source: nvidia-smi\n      0s   50.0W |" + std::string(40, '#') + "|\n");
    std::vector<std::string> expected = {"nvidia-smi 0", "nvidia-smi 1"};
    EXPECT_EQ(legends(), expected);
    std::size_t runs = nv_.runs().size();
    nv_.print("51.0\n31.5\n");
    EXPECT_EQ(sample().substr(0, 18), "      1s   51.0W |");
    EXPECT_EQ(nv_.runs().size(), runs + 1);  // one process for both GPUs
    EXPECT_DOUBLE_EQ(gpu(1).last_w, 31.5);  // from this tick's run, not the last
    EXPECT_EQ(held_watts(1).size(), 2u);
    EXPECT_EQ(press_g(), "voltrace: source: nvidia-smi (GPU 1)\n");
}

// A display card without a power sensor as NVML's device 0 beside a card
// with one: device 1 is the primary, device 0 is listed lost and asked again,
// and nvidia-smi, which reaches the same GPUs, is never run.
TEST_F(Gpus, NvmlDeviceWithoutAReadingHidesNotTheOthers) {
    use_nvml();
    set_env("NVML_STANDIN_COUNT", "2");
    set_env("NVML_STANDIN_NAME", "NVIDIA T400");
    set_env("NVML_STANDIN_POWER_RC", "3");  // not supported
    set_env("NVML_STANDIN_NAME_1", "NVIDIA RTX A2000");
    set_env("NVML_STANDIN_POWER_RC_1", "0");
    set_env("NVML_STANDIN_POWER_MW_1", "51000");
    nv_.print("99.0\n");
    EXPECT_EQ(track(), "voltrace: source: NVML (NVIDIA RTX A2000)\n      0s   51.0W |" + std::string(40, '#') + "|\n");
    std::vector<std::string> expected = {"NVML 0 NVIDIA T400 (lost)", "NVML 1 NVIDIA RTX A2000"};
    EXPECT_EQ(legends(), expected);
    EXPECT_TRUE(nv_.runs().empty());
    // Its sensor answers after all: it joins in.
    set_env("NVML_STANDIN_POWER_RC", "0");
    set_env("NVML_STANDIN_POWER_MW", "18000");
    sample();
    EXPECT_FALSE(gpu(0).lost);
    EXPECT_DOUBLE_EQ(gpu(0).last_w, 18.0);
    expected = {"NVML 0 NVIDIA T400", "NVML 1 NVIDIA RTX A2000"};
    EXPECT_EQ(legends(), expected);
}

// nvidia-smi's first line "[N/A]": the GPU of the second line is the
// primary, the first is listed lost and joins in once it reads.
TEST_F(Gpus, NvidiaSmiLineWithoutAReadingHidesNotTheNext) {
    nv_.print("[N/A]\n50.0\n");
    EXPECT_EQ(track(), "voltrace: source: nvidia-smi (GPU 1)\n      0s   50.0W |" + std::string(40, '#') + "|\n");
    std::vector<std::string> expected = {"nvidia-smi 0 (lost)", "nvidia-smi 1"};
    EXPECT_EQ(legends(), expected);
    nv_.print("42.0\n50.0\n");
    sample();
    EXPECT_DOUBLE_EQ(gpu(0).last_w, 42.0);
    expected = {"nvidia-smi 0", "nvidia-smi 1"};
    EXPECT_EQ(legends(), expected);
}

// A first nvidia-smi run slower than the deadline (a GPU waking, a busy
// driver) is a GPU lost and asked again, not "no nvidia-smi".
TEST_F(Gpus, ASlowFirstNvidiaSmiRunIsALostGpuAskedAgain) {
    nv_.print("50.0\n");
    nv_.sleep_once(kBackendDeadlineSeconds + 2);
    EXPECT_EQ(track(), "voltrace: source: nvidia-smi\n" + std::string(kLostText) +
                           "\nvoltrace: source: nvidia-smi\n      0s   50.0W |" + std::string(40, '#') + "|\n");
    EXPECT_EQ(nv_.runs().size(), 2u);
#if !defined(_WIN32)
    EXPECT_FALSE(apptest::process_alive(nv_.runs()[0])) << "the slow run was left running";
#endif
}

// A laptop's Intel GPU beside its NVIDIA one: a GPU of its own, not the power
// file behind nvidia-smi; a card of unknown vendor still stands behind it.
TEST_F(Gpus, AnotherVendorsCardIsNotNvidiaSmisFallback) {
    nv_.print("50.0\n");
    write_file(card_hwmon("card0", "hwmon0", "i915") / "power1_input", "9000000\n");
    write_file(device("card0") / "vendor", "0x8086\n");
    write_file(card_hwmon("card1", "hwmon1", "nouveau") / "power1_input", "48000000\n");
    EXPECT_EQ(first_line(track()), "voltrace: source: nvidia-smi");
    std::vector<std::string> expected = {"nvidia-smi 0", "card0 i915"};
    EXPECT_EQ(legends(), expected);
    ASSERT_NE(gpu(0).fallback, nullptr);
    EXPECT_EQ(gpu(0).fallback->legend(), "card1 nouveau");
    // nvidia-smi gone: its fallback answers, the Intel GPU goes on.
    nv_.remove();
    EXPECT_EQ(sample().substr(0, 18), "      1s   48.0W |");
    EXPECT_DOUBLE_EQ(gpu(1).last_w, 9.0);
}

// A sleeping NVIDIA GPU beside an awake card is one entry, asked nothing until
// it wakes; then NVML answers, or nvidia-smi where there is no NVML.
TEST_F(Gpus, SleepingNvidiaGpuJoinsOnceAwake) {
    fs::path pci = dir_.path() / "pci" / "0000:01:00.0";
    write_file(pci / "vendor", "0x10de\n");
    write_file(pci / "class", "0x030000\n");
    write_file(card_hwmon("card0", "hwmon0", "amdgpu") / "power1_input", "30000000\n");
    nv_.print("61.0\n");
    for (bool nvml : {true, false}) {
        SCOPED_TRACE(nvml ? "NVML" : "no NVML");
        s_->set_roots(apptest::scratch_roots(dir_, nv_));
        if (nvml) use_nvml();
        write_file(pci / "power" / "runtime_status", "suspended\n");
        std::size_t runs = nv_.runs().size();
        EXPECT_EQ(first_line(track()), "voltrace: source: " + path_of(device("card0") / "hwmon/hwmon0/power1_input"));
        std::vector<std::string> expected = {"card0 amdgpu", "NVML 0 (asleep)"};
        EXPECT_EQ(legends(), expected);
        sample();
        EXPECT_EQ(nv_.runs().size(), runs);
        write_file(pci / "power" / "runtime_status", "active\n");
        sample();  // NVML is tried first; without it, nvidia-smi takes over
        if (!nvml) sample();
        expected = {"card0 amdgpu", nvml ? "NVML 0 NVIDIA Stand-in" : "nvidia-smi 0"};
        EXPECT_EQ(legends(), expected);
        EXPECT_FALSE(held_watts(1).empty());
        EXPECT_EQ(nv_.runs().size() > runs, !nvml);
    }
}

TEST_F(Gpus, WithOneGpuGDoesNothing) {
    write_file(card_hwmon("card0", "hwmon0", "amdgpu") / "power1_input", "30000000\n");
    track();
    EXPECT_EQ(press_g(), "");
    std::vector<std::string> expected = {"watts"};
    EXPECT_EQ(legends(), expected);
}

// Each driver's limit file, of the channel read (xe's package channel,
// energy2_input, has power2_max); power1_crit is a shutdown threshold and 0
// means none.
TEST_F(Gpus, PowerLimitFiles) {
    struct Case {
        const char* driver;
        const char* read;  // the power or energy file
        const char* file;
        const char* microwatts;
        double limit;
    };
    const Case cases[] = {
        {"amdgpu", "power1_input", "power1_cap", "220000000", 220},
        {"i915", "power1_input", "power1_max", "95000000", 95},
        {"xe", "power1_input", "power1_max", "150000000", 150},
        {"i915", "power1_input", "power1_max", "0", 0},
        {"amdgpu", "power1_input", "power1_crit", "300000000", 0},
        {"i915", "power1_input", "power1_cap", "80000000", 0},
        {"amdgpu", "power1_input", "power1_cap", "garbage", 0},
        {"i915", "energy1_input", "power1_max", "125000000", 125},
        {"xe", "energy2_input", "power2_max", "160000000", 160},  // a package-only card
        {"xe", "energy2_input", "power1_max", "160000000", 0},    // the card channel's, not this one's
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " " + c.read + " " + c.file + " " + c.microwatts);
        fs::path dir = card_hwmon("card" + std::to_string(n), "hwmon" + std::to_string(n), c.driver);
        ++n;
        write_file(dir / c.read, "40000000\n");
        write_file(dir / c.file, std::string(c.microwatts) + "\n");
        auto source = hwmon_source(dir.generic_string(), dir.generic_string(), "card0");
        ASSERT_TRUE(source_answered(source->read()));
        EXPECT_DOUBLE_EQ(source->limit_watts(), c.limit);
    }
}

// The limit is asked of the driver every 10 s, not at every reading.
double g_limit_clock_s = 0;  // the clock the source below is given, stepped by the test
double limit_clock() { return g_limit_clock_s; }

TEST_F(Gpus, TheLimitIsReadAgainEveryTenSeconds) {
    fs::path dir = card_hwmon("card0", "hwmon0", "amdgpu");
    write_file(dir / "power1_average", "40000000\n");
    write_file(dir / "power1_cap", "250000000\n");
    g_limit_clock_s = 100;
    auto source = hwmon_source(dir.generic_string(), dir.generic_string(), "card0", limit_clock);
    ASSERT_TRUE(source_answered(source->read()));
    EXPECT_DOUBLE_EQ(source->limit_watts(), 250);
    write_file(dir / "power1_cap", "200000000\n");
    for (double t : {101.0, 105.0, 109.9}) {
        g_limit_clock_s = t;
        ASSERT_TRUE(source_answered(source->read()));
        EXPECT_DOUBLE_EQ(source->limit_watts(), 250) << t;
    }
    g_limit_clock_s = 110;
    ASSERT_TRUE(source_answered(source->read()));
    EXPECT_DOUBLE_EQ(source->limit_watts(), 200);
    fs::remove(dir / "power1_cap");  // the driver took it away
    g_limit_clock_s = 115;
    source->read();
    EXPECT_DOUBLE_EQ(source->limit_watts(), 200);
    g_limit_clock_s = 120;
    source->read();
    EXPECT_DOUBLE_EQ(source->limit_watts(), 0);
}

TEST_F(Gpus, EnergyFromAnEnergyCounterAndTheLimitOnTheLine) {
    fs::path dir = card_hwmon("card0", "hwmon0", "i915");
    write_file(dir / "energy1_input", "1000000000\n");
    write_file(dir / "power1_max", "95000000\n");
    track();  // the counter's baseline
    sleep_ms(100);
    write_file(dir / "energy1_input", "1036000000\n");  // 36 J = 0.010 Wh
    sample();
    auto energy = [this] { return energy_line(s_->primary().energy, s_->primary().limit_w); };
    EXPECT_EQ(energy().substr(0, 29), "energy 0.010 Wh over 0:00:01,");
    EXPECT_NE(g_energy_label->text.find(", limit 95 W"), std::string::npos) << g_energy_label->text;
    // A counter that went backwards (driver reload) keeps what was counted.
    sleep_ms(60);
    write_file(dir / "energy1_input", "1000\n");
    sample();
    sleep_ms(60);
    write_file(dir / "energy1_input", "36001000\n");
    sample();
    EXPECT_EQ(energy().substr(0, 15), "energy 0.020 Wh");
    // A jump no GPU could draw (2^40 microjoules at once) adds nothing.
    sleep_ms(60);
    write_file(dir / "energy1_input", std::to_string(36001000ull + (1ull << 40)) + "\n");
    EXPECT_EQ(sample(), "");
    EXPECT_EQ(energy().substr(0, 15), "energy 0.020 Wh");

    // Stop prints the line after its summary; Refresh starts it again.
    std::string out = s_->ask(Request::stop);
    std::size_t at = out.find('\n');
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(out.substr(0, 22), "voltrace: stopped afte");
    EXPECT_EQ(out.substr(at + 1, 26), "voltrace: energy 0.020 Wh ");
    EXPECT_NE(out.find(", limit 95 W\n"), std::string::npos) << out;
    track();
    EXPECT_EQ(energy().substr(0, 15), "energy 0.000 Wh");
}

TEST_F(Gpus, EnergyAndLimitFromNvml) {
    use_nvml();
    set_env("NVML_STANDIN_ENERGY_MJ", "5000000");
    set_env("NVML_STANDIN_LIMIT_MW", "250000");
    track();
    set_env("NVML_STANDIN_ENERGY_MJ", "5072000");  // 72 J = 0.020 Wh
    sample();
    std::string line = energy_line(s_->primary().energy, s_->primary().limit_w);
    EXPECT_EQ(line.substr(0, 29), "energy 0.020 Wh over 0:00:01,") << line;
    EXPECT_EQ(line.substr(line.size() - 13), ", limit 250 W") << line;
    ASSERT_EQ(g_graph->levels.size(), 1u);
    EXPECT_DOUBLE_EQ(g_graph->levels[0].value, 250);
    EXPECT_EQ(g_graph->levels[0].label, "limit 250 W");
}

// Without a counter the readings are integrated: a known trace gives a known
// energy, and the average is energy over time.
TEST(EnergyMeter, IntegratesReadingsAndCountsCounters) {
    GpuState gpu(History::kTicks);
    // A ramp from 0 to 200 W over an hour, one reading a second: 100 Wh.
    for (int s = 0; s <= 3600; ++s) gpu.accept(200.0 * s / 3600, 1000 + s, s);
    EXPECT_NEAR(gpu.energy.total_joules() / 3600, 100, 1);
    EXPECT_EQ(energy_line(gpu.energy, 0), "energy 100.000 Wh over 1:00:00, average 100.0 W");
    EXPECT_EQ(energy_line(gpu.energy, 250.4), "energy 100.000 Wh over 1:00:00, average 100.0 W, limit 250 W");

    // Irregular ticks (a busy machine) are weighed by the time they span.
    GpuState uneven(History::kTicks);
    const double times[] = {0, 1, 3.5, 4, 7, 10};
    for (double t : times) uneven.accept(60, t, static_cast<std::int64_t>(t));
    EXPECT_DOUBLE_EQ(uneven.energy.total_joules(), 600);
    EXPECT_DOUBLE_EQ(uneven.energy.average_watts(), 60);  // a steady draw averages to itself

    // A counter takes over; an interval the source refused, a step back or
    // a jump no board draws counts nothing, so the total never goes down.
    EnergyMeter m;
    m.start();
    struct Count {
        double joules, at;
        bool accepted;
        double total;
    };
    const Count counts[] = {
        {100, 1, true, 0},      {200, 2, true, 100},    {50, 3, true, 100},   {80, 4, true, 130},
        {90, 5, false, 130},    {1e9, 6, true, 130},    {1e9 + 10, 7, true, 140},
    };
    for (const Count& c : counts) {
        m.add_counter(c.joules, c.at, c.accepted);
        EXPECT_DOUBLE_EQ(m.total_joules(), c.total) << c.joules;
    }
    EXPECT_DOUBLE_EQ(m.average_watts(), 140.0 / 6);  // from the first count on
    EXPECT_EQ(energy_line(EnergyMeter{}, 0), "");
}

}  // namespace
