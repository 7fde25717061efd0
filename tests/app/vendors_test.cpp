// The Windows vendors' sources against stand-ins that the tests build: AMD's
// display library (ADL) and Intel's graphics control library (IGCL) as
// shared libraries answering from the environment, the energy meter (EMI) as
// byte fixtures. The sources are the same code on both platforms, so they
// run here on Linux too; discovery's order with all of them together.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.hpp"
#include "app/power/adl_source.hpp"
#include "app/power/emi_metadata.hpp"
#include "app/power/emi_source.hpp"
#include "app/power/igcl_source.hpp"
#include "app/power/platform_sources.hpp"
#include "app/views.hpp"
#include "tests/app/app_fixture.hpp"

namespace fs = std::filesystem;
using apptest::first_line;
using apptest::set_env;

namespace {

// Environment variables set for one test, unset again at its end.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(std::initializer_list<std::pair<const char*, std::string>> vars) {
        for (const auto& [name, value] : vars) set(name, value);
    }
    ~ScopedEnv() {
        for (const std::string& name : names_) set_env(name.c_str(), nullptr);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    void set(const char* name, const std::string& value) {
        set_env(name, value.c_str());
        names_.push_back(name);
    }

private:
    std::vector<std::string> names_;
};

std::vector<std::string> lines_of(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool logged(const std::vector<std::string>& log, const std::string& call) {
    return std::find(log.begin(), log.end(), call) != log.end();
}

std::vector<std::string> legends() {
    std::vector<std::string> names;
    for (const XGraph::Series& s : graph_series(g_view)) names.push_back(s.name);
    return names;
}

// A library in a failing state, by its stand-in's variables, and what the
// first read of its first GPU gives then.
struct FailureCase {
    const char* what;
    std::vector<std::pair<const char*, std::string>> env;
    Outcome outcome;
};

void expect_first_reads(const std::vector<FailureCase>& cases,
                        std::unique_ptr<PowerSource> (*make)(const std::vector<std::string>&), const char* library) {
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv env;
        for (const auto& [name, value] : c.env) env.set(name, value);
        EXPECT_EQ(make({library})->read().outcome, c.outcome);
    }
}

class VendorLibrary : public ::testing::Test {
protected:
    std::string log_path() const { return (dir_.path() / "calls.log").string(); }
    std::vector<std::string> log() const { return lines_of(dir_.path() / "calls.log"); }

    apptest::ScratchDir dir_;
};

// --- ADL -------------------------------------------------------------------

using Adl = VendorLibrary;

// Two AMD GPUs, the first with two outputs (two adapters at one bus, device
// and function), a non-AMD adapter and one not present: two GPUs, each read
// through its first adapter, board power where it is supported.
TEST_F(Adl, OneGpuPerPhysicalAdapterWithBoardPowerElseAsicPower) {
    ScopedEnv env{{"ADL_STANDIN_LOG", log_path()},
                  {"ADL_STANDIN_COUNT", "5"},
                  {"ADL_STANDIN_NAME_0", "AMD Radeon RX 7900 XTX"},
                  {"ADL_STANDIN_BUS_0", "3"},
                  {"ADL_STANDIN_NAME_1", "AMD Radeon RX 7900 XTX"},
                  {"ADL_STANDIN_BUS_1", "3"},  // the same GPU's second output
                  {"ADL_STANDIN_VENDOR_2", "4318"},  // NVIDIA's 0x10de
                  {"ADL_STANDIN_PRESENT_3", "0"},
                  {"ADL_STANDIN_NAME_4", "AMD Radeon RX 6600"},
                  {"ADL_STANDIN_BUS_4", "8"},
                  {"ADL_STANDIN_BOARD_W_0", "312"},
                  {"ADL_STANDIN_ASIC_W_0", "250"},
                  {"ADL_STANDIN_ASIC_W_4", "95"}};
    {
        std::unique_ptr<PowerSource> first = adl_source({(dir_.path() / "missing.dll").string(), ADL_STANDIN_LIB});
        Reading r = first->read();
        ASSERT_EQ(r.outcome, Outcome::reading);
        EXPECT_DOUBLE_EQ(r.watts, 312);  // board power, not ASIC, GFX or SoC power
        EXPECT_EQ(first->name(), "ADL (AMD Radeon RX 7900 XTX)");
        EXPECT_EQ(first->legend(), "ADL 0 AMD Radeon RX 7900 XTX");
        EXPECT_EQ(first->kind(), "adl");
        EXPECT_EQ(first->vendor(), "0x1002");

        std::vector<std::unique_ptr<PowerSource>> others = first->others();
        ASSERT_EQ(others.size(), 1u);
        EXPECT_EQ(others[0]->legend(), "ADL 1 AMD Radeon RX 6600");
        r = others[0]->read();
        ASSERT_EQ(r.outcome, Outcome::reading);
        EXPECT_DOUBLE_EQ(r.watts, 95);  // no board sensor: ASIC power
        EXPECT_TRUE(others[0]->others().empty());

        std::vector<std::string> calls = log();
        EXPECT_TRUE(logged(calls, "ADL2_New_QueryPMLogData_Get 0"));
        EXPECT_TRUE(logged(calls, "ADL2_New_QueryPMLogData_Get 4"));
        EXPECT_FALSE(logged(calls, "ADL2_New_QueryPMLogData_Get 1"));
        EXPECT_FALSE(logged(calls, "ADL2_Main_Control_Destroy"));
    }
    // The context goes with the last source of its GPUs.
    ASSERT_FALSE(log().empty());
    EXPECT_EQ(log().back(), "ADL2_Main_Control_Destroy");
}

// Each call that can fail, and sensors that give no draw.
TEST_F(Adl, FailuresGiveNoReading) {
    expect_first_reads(
        {
            {"control create fails", {{"ADL_STANDIN_FAIL", "ADL2_Main_Control_Create"}}, Outcome::gone},
            {"adapter count fails", {{"ADL_STANDIN_FAIL", "ADL2_Adapter_NumberOfAdapters_Get"}}, Outcome::gone},
            {"adapter info fails", {{"ADL_STANDIN_FAIL", "ADL2_Adapter_AdapterInfo_Get"}}, Outcome::gone},
            {"no adapters", {{"ADL_STANDIN_COUNT", "0"}}, Outcome::gone},
            {"only another vendor's adapter", {{"ADL_STANDIN_VENDOR_0", "8086"}}, Outcome::gone},
            {"the PM log fails", {{"ADL_STANDIN_FAIL", "ADL2_New_QueryPMLogData_Get"}}, Outcome::none},
            {"no power sensor", {}, Outcome::none},
            {"a negative draw", {{"ADL_STANDIN_BOARD_W_0", "-5"}}, Outcome::none},
            {"beyond any board", {{"ADL_STANDIN_ASIC_W_0", "20000"}}, Outcome::none},
        },
        adl_source, ADL_STANDIN_LIB);
    EXPECT_EQ(adl_source({(dir_.path() / "missing.dll").string()})->read().outcome, Outcome::gone);
}

// --- IGCL ------------------------------------------------------------------

using Igcl = VendorLibrary;

// The stand-in's counters advance by their draw for each second of its time
// stamp: the card counter's 20 W, the GPU counter's 15 W.
TEST_F(Igcl, WattsFromTheCardCounterOverTheTelemetryTimeStamp) {
    ScopedEnv env{{"IGCL_STANDIN_LOG", log_path()}, {"IGCL_STANDIN_COUNT", "2"}, {"IGCL_STANDIN_WATTS_1", "41"}};
    {
        std::unique_ptr<PowerSource> first = igcl_source({IGCL_STANDIN_LIB});
        EXPECT_EQ(first->read().outcome, Outcome::baseline);  // the first read only sets the baseline
        double joules = 0;
        ASSERT_TRUE(first->energy_joules(joules));
        EXPECT_NEAR(joules, 5020, 1e-6);  // the counter itself, for the energy line
        Reading r = first->read();
        ASSERT_EQ(r.outcome, Outcome::reading);
        EXPECT_NEAR(r.watts, 20, 1e-6);
        EXPECT_EQ(first->name(), "IGCL (GPU 0)");
        EXPECT_EQ(first->legend(), "IGCL 0");
        EXPECT_EQ(first->kind(), "igcl");
        EXPECT_EQ(first->device_key(), "");  // a card of its own: discrete

        std::vector<std::unique_ptr<PowerSource>> others = first->others();
        ASSERT_EQ(others.size(), 1u);
        EXPECT_EQ(others[0]->name(), "IGCL (GPU 1)");
        r = others[0]->read();  // others() took its baseline
        ASSERT_EQ(r.outcome, Outcome::reading);
        EXPECT_NEAR(r.watts, 41, 1e-6);
        std::vector<std::string> calls = log();
        EXPECT_TRUE(logged(calls, "ctlPowerTelemetryGet 1"));
        EXPECT_FALSE(logged(calls, "ctlClose"));
    }
    ASSERT_FALSE(log().empty());
    EXPECT_EQ(log().back(), "ctlClose");
}

TEST_F(Igcl, CardCounterStuckAtZeroOrMissingTakesTheGpuCounter) {
    for (const char* card : {"zero", "unsupported"}) {
        SCOPED_TRACE(card);
        ScopedEnv env{{"IGCL_STANDIN_CARD", card}};
        std::unique_ptr<PowerSource> s = igcl_source({IGCL_STANDIN_LIB});
        EXPECT_EQ(s->read().outcome, Outcome::baseline);
        Reading r = s->read();
        ASSERT_EQ(r.outcome, Outcome::reading);
        EXPECT_NEAR(r.watts, 15, 1e-6);
        // Without a card counter at all it is the integrated GPU.
        EXPECT_EQ(s->device_key().empty(), std::string(card) == "zero");
    }
}

// As with a Linux energy file: a counter that went back (a driver reset) is
// an interval refused, no reading and a new baseline; the next read gives
// watts again.
TEST_F(Igcl, CounterResetSetsANewBaseline) {
    ScopedEnv env{{"IGCL_STANDIN_RESET_AT", "3"}};
    std::unique_ptr<PowerSource> s = igcl_source({IGCL_STANDIN_LIB});
    EXPECT_EQ(s->read().outcome, Outcome::baseline);
    EXPECT_EQ(s->read().outcome, Outcome::reading);
    EXPECT_EQ(s->read().outcome, Outcome::refused);  // the counter restarted at 0
    double joules = -1;
    ASSERT_TRUE(s->energy_joules(joules));
    EXPECT_NEAR(joules, 0, 1e-6);
    Reading r = s->read();
    ASSERT_EQ(r.outcome, Outcome::reading);
    EXPECT_NEAR(r.watts, 20, 1e-6);
}

TEST_F(Igcl, FailuresGiveNoReading) {
    expect_first_reads(
        {
            {"init fails", {{"IGCL_STANDIN_INIT", "1073741825"}}, Outcome::gone},
            {"no devices", {{"IGCL_STANDIN_COUNT", "0"}}, Outcome::gone},
            {"telemetry fails", {{"IGCL_STANDIN_RC", "1073741828"}}, Outcome::none},
            {"no counter at all", {{"IGCL_STANDIN_CARD", "unsupported"}, {"IGCL_STANDIN_GPU", "unsupported"}},
             Outcome::none},
        },
        igcl_source, IGCL_STANDIN_LIB);
    EXPECT_EQ(igcl_source({(dir_.path() / "missing.dll").string()})->read().outcome, Outcome::gone);
}

// --- EMI -------------------------------------------------------------------

// Metadata as a meter's driver writes it: little-endian, UTF-16 names.
class EmiBlob {
public:
    EmiBlob(const std::string& oem, const std::string& model, std::uint16_t channels) {
        text(oem, 16);
        text(model, 16);
        u16(1);  // hardware revision
        u16(channels);
    }
    EmiBlob& channel(const std::string& name, std::uint32_t unit = kEmiUnitPicowattHours) {
        u32(unit);
        u16(static_cast<std::uint16_t>(2 * (name.size() + 1)));  // with its NUL
        text(name, name.size() + 1);
        return *this;
    }
    EmiBlob& raw_u16(std::uint16_t v) {
        u16(v);
        return *this;
    }
    std::vector<unsigned char> bytes;

private:
    void u16(std::uint16_t v) {
        bytes.push_back(static_cast<unsigned char>(v));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void text(const std::string& s, std::size_t units) {
        for (std::size_t i = 0; i < units; ++i) u16(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
    }
};

EmiBlob intel_meter() {
    EmiBlob b("Intel", "RAPL", 4);
    b.channel("RAPL_Package0_PKG").channel("RAPL_Package0_PP0").channel("RAPL_Package0_PP1").channel("RAPL_Package0_DRAM");
    return b;
}

TEST(EmiMetadata, ChannelsOfAVersion2Blob) {
    std::vector<unsigned char> blob = intel_meter().bytes;
    EmiMetadata m;
    std::string error;
    ASSERT_TRUE(parse_emi_metadata(blob.data(), blob.size(), m, error)) << error;
    EXPECT_EQ(m.oem, "Intel");
    EXPECT_EQ(m.model, "RAPL");
    EXPECT_EQ(m.revision, 1);
    ASSERT_EQ(m.channels.size(), 4u);
    EXPECT_EQ(m.channels[2].name, "RAPL_Package0_PP1");
    EXPECT_EQ(m.channels[3].name, "RAPL_Package0_DRAM");
    EXPECT_EQ(m.channels[3].unit, kEmiUnitPicowattHours);

    std::vector<unsigned char> none = EmiBlob("AMD", "x", 0).bytes;
    ASSERT_TRUE(parse_emi_metadata(none.data(), none.size(), m, error)) << error;
    EXPECT_TRUE(m.channels.empty());
}

TEST(EmiMetadata, MalformedBlobsAreRefused) {
    std::vector<unsigned char> good = intel_meter().bytes;
    // The first channel's name size field sits right after the 68-byte header
    // and the channel's 4-byte unit.
    std::vector<unsigned char> past_end = good;
    past_end[72] = 0xFF;
    past_end[73] = 0x7F;
    std::vector<unsigned char> odd = good;
    odd[72] = 35;
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"shorter than the header", std::vector<unsigned char>(good.begin(), good.begin() + 67)},
        {"cut inside a channel's header", std::vector<unsigned char>(good.begin(), good.begin() + 71)},
        {"cut inside the last name", std::vector<unsigned char>(good.begin(), good.end() - 3)},
        {"more channels than it holds", EmiBlob("Intel", "RAPL", 3).channel("RAPL_Package0_PKG").bytes},
        {"a name size past the end", past_end},
        {"a name size of half a character", odd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmiMetadata m;
        std::string error;
        EXPECT_FALSE(parse_emi_metadata(c.bytes.data(), c.bytes.size(), m, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(EmiMetadata, ChannelSamplesWithinTheMeasurement) {
    std::vector<unsigned char> bytes(2 * kEmiChannelMeasurementBytes, 0);
    bytes[16] = 0x10;  // channel 1's energy 0x0100000000000010
    bytes[23] = 0x01;
    bytes[24] = 0x20;  // and its time 0x20
    EmiSample s;
    ASSERT_TRUE(emi_channel_sample(bytes.data(), bytes.size(), 1, s));
    EXPECT_EQ(s.picowatt_hours, 0x0100000000000010ull);
    EXPECT_EQ(s.time_100ns, 0x20u);
    EXPECT_FALSE(emi_channel_sample(bytes.data(), bytes.size(), 2, s));
    EXPECT_FALSE(emi_channel_sample(bytes.data(), bytes.size() - 1, 1, s));
}

// A meter as the source sees it: its metadata, and measurements whose
// channel energy advances by watts over each second of its time.
struct FakeMeter : EmiDevice {
    std::uint16_t interface_version = kEmiVersion2;
    std::vector<unsigned char> blob;
    std::size_t channel = 0;  // the one that counts
    double watts = 0;
    std::uint64_t start_pwh = 7'000'000'000'000ull;
    int reads = 0;

    bool version(std::uint16_t& v) override {
        v = interface_version;
        return true;
    }
    bool metadata(std::vector<unsigned char>& bytes) override {
        bytes = blob;
        return true;
    }
    bool measurement(std::vector<unsigned char>& bytes) override {
        std::fill(bytes.begin(), bytes.end(), 0);
        std::size_t at = channel * kEmiChannelMeasurementBytes;
        if (at + kEmiChannelMeasurementBytes > bytes.size()) return false;
        // One second per read, from 2e9 (100 ns units).
        std::uint64_t time = 2'000'000'000ull + 10'000'000ull * static_cast<std::uint64_t>(reads);
        std::uint64_t energy = start_pwh + static_cast<std::uint64_t>(watts / 3600.0 * 1e12 * reads);
        ++reads;
        for (int i = 0; i < 8; ++i) {
            bytes[at + i] = static_cast<unsigned char>(energy >> (8 * i));
            bytes[at + 8 + i] = static_cast<unsigned char>(time >> (8 * i));
        }
        return true;
    }
};

EnergyMeters meters_of(std::vector<FakeMeter> meters) {
    return [meters] {
        std::vector<std::unique_ptr<EmiDevice>> devices;
        for (const FakeMeter& m : meters) devices.push_back(std::make_unique<FakeMeter>(m));
        return devices;
    };
}

// An AMD meter (no GPU channel) before Intel's: the Intel meter's PP1 channel,
// in picowatt-hours over 100 ns, is the integrated GPU.
TEST(EmiSource, TheIntegratedGpuChannelOfTheMeterThatHasIt) {
    FakeMeter amd;
    amd.blob = EmiBlob("AMD", "x", 3).channel("VDDCR_VDD Energy").channel("VDDCR_SOC Energy").channel("Current Socket Energy").bytes;
    amd.watts = 50;
    FakeMeter intel;
    intel.blob = intel_meter().bytes;
    intel.channel = 2;
    intel.watts = 6.5;
    std::unique_ptr<PowerSource> s = emi_source(meters_of({amd, intel}));
    EXPECT_EQ(s->read().outcome, Outcome::baseline);
    Reading r = s->read();
    ASSERT_EQ(r.outcome, Outcome::reading);
    EXPECT_NEAR(r.watts, 6.5, 1e-3);
    double joules = 0;
    ASSERT_TRUE(s->energy_joules(joules));
    EXPECT_NEAR(joules, 7e12 * 3600e-12 + 6.5, 1e-3);
    EXPECT_EQ(s->name(), "EMI (RAPL_Package0_PP1)");
    EXPECT_EQ(s->legend(), "EMI iGPU");
    EXPECT_EQ(s->kind(), "emi");
}

// Never another channel: a meter without PP1, one whose PP1 is not energy,
// one that speaks another version, malformed metadata, or no meter at all.
TEST(EmiSource, NoGpuWithoutAWellFormedGpuChannel) {
    FakeMeter package_only;
    package_only.blob = EmiBlob("Intel", "RAPL", 2).channel("RAPL_Package0_PKG").channel("RAPL_Package0_PP0").bytes;
    FakeMeter other_unit;
    other_unit.blob = EmiBlob("Intel", "RAPL", 1).channel("RAPL_Package0_PP1", 1).bytes;
    FakeMeter version1;
    version1.blob = intel_meter().bytes;
    version1.interface_version = 1;
    FakeMeter cut;
    cut.blob = intel_meter().bytes;
    cut.blob.resize(cut.blob.size() - 4);
    for (const FakeMeter& m : {package_only, other_unit, version1, cut}) {
        EXPECT_EQ(emi_source(meters_of({m}))->read().outcome, Outcome::gone);
    }
    EXPECT_EQ(emi_source(meters_of({}))->read().outcome, Outcome::gone);
    EXPECT_EQ(emi_source(energy_meter_devices)->read().outcome, Outcome::gone);  // none here, none under Wine
}

// --- Discovery -------------------------------------------------------------

class VendorDiscovery : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::reset_app_state();
        apptest::create_offscreen_widgets();
        PowerRoots roots = apptest::scratch_roots(dir_, nv_);
        roots.nvml = {NVML_STANDIN_LIB};
        roots.adl = {ADL_STANDIN_LIB};
        roots.igcl = {IGCL_STANDIN_LIB};
        FakeMeter intel;
        intel.blob = intel_meter().bytes;
        intel.channel = 2;
        intel.watts = 4;
        roots.energy_meters = meters_of({intel});
        s_ = std::make_unique<apptest::TestSampler>(roots);
        nv_.print("70.0\n");
    }
    void TearDown() override {
        s_.reset();
        apptest::reset_app_state();
    }
    std::string track() { return s_->track(); }

    apptest::ScratchDir dir_;
    apptest::ScratchDir bin_;
    apptest::FakeNvidiaSmi nv_{bin_.path()};
    std::unique_ptr<apptest::TestSampler> s_;
};

// NVML, ADL, IGCL, nvidia-smi, EMI: every GPU once, nvidia-smi only without
// NVML, the first that answers primary.
TEST_F(VendorDiscovery, EveryVendorsGpusInOrder) {
    ScopedEnv env{{"ADL_STANDIN_NAME_0", "AMD Radeon RX 7600"}, {"ADL_STANDIN_BOARD_W_0", "120"}};
    EXPECT_EQ(first_line(track()), "voltrace: source: NVML (NVIDIA Stand-in)");
    std::vector<std::string> expected = {"NVML 0 NVIDIA Stand-in", "ADL 0 AMD Radeon RX 7600", "IGCL 0", "EMI iGPU"};
    EXPECT_EQ(legends(), expected);
    EXPECT_TRUE(nv_.runs().empty());

    env.set("NVML_STANDIN_INIT", "9");  // no driver: nvidia-smi after the libraries
    std::string out = track();
    EXPECT_EQ(first_line(out), "voltrace: source: ADL (AMD Radeon RX 7600)");
    expected = {"ADL 0 AMD Radeon RX 7600", "IGCL 0", "nvidia-smi 0", "EMI iGPU"};
    EXPECT_EQ(legends(), expected) << "nvidia-smi runs: " << nv_.runs().size() << "; printed:\n" << out;
    EXPECT_DOUBLE_EQ(s_->gpu(2).last_w, 70.0);

    env.set("ADL_STANDIN_COUNT", "0");
    env.set("IGCL_STANDIN_COUNT", "0");
    nv_.remove();
    EXPECT_EQ(first_line(track()), "voltrace: source: EMI (RAPL_Package0_PP1)");
    expected = {"watts"};  // one GPU: the single line
    EXPECT_EQ(legends(), expected);
}

// IGCL reading the integrated GPU itself: the energy meter's channel is the
// same GPU, left out; IGCL reading only a discrete card leaves it in.
TEST_F(VendorDiscovery, EnergyMeterLeftOutWhenIgclReadsTheIntegratedGpu) {
    ScopedEnv env{{"NVML_STANDIN_INIT", "9"}, {"ADL_STANDIN_COUNT", "0"}, {"IGCL_STANDIN_COUNT", "2"},
                  {"IGCL_STANDIN_CARD_1", "unsupported"}};
    nv_.remove();
    EXPECT_EQ(first_line(track()), "voltrace: source: IGCL (GPU 0)");
    std::vector<std::string> expected = {"IGCL 0", "IGCL 1"};
    EXPECT_EQ(legends(), expected);
    env.set("IGCL_STANDIN_COUNT", "1");
    track();
    expected = {"IGCL 0", "EMI iGPU"};
    EXPECT_EQ(legends(), expected);
}

TEST_F(VendorDiscovery, NoSourceAtAll) {
    s_->set_roots(apptest::scratch_roots(dir_));
    std::string out = track();
    EXPECT_EQ(out, std::string(no_gpu_message()) + "\n");
#if defined(_WIN32)
    EXPECT_EQ(out, "voltrace: no GPU found (no NVML, ADL, IGCL, nvidia-smi or energy meter)\n");
#else
    EXPECT_EQ(out, "voltrace: no GPU found (no nvidia-smi, no DRM/hwmon power sensor)\n");
#endif
}

}  // namespace
