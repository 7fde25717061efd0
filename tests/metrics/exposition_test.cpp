// The exposition formats: what a scraper's Accept header gets, escaping,
// numbers, and bodies that read back as the GPUs' state under each
// format's rules.
#include <gtest/gtest.h>

#include <cmath>

#include "app/metrics/exposition.hpp"
#include "tests/metrics/exposition_check.hpp"

namespace {

// An awake card with a limit, and a sleeping NVIDIA GPU whose name needs escaping.
MetricsSnapshot two_gpus() {
    // The entries are filled by position: name, source, whether there is a power reading, watts,
    // joules, limit, asleep, up, readings. A change of member order in the snapshot has to be
    // followed here and in OneGpuInBothFormats.
    MetricsSnapshot s;
    s.gpus.push_back({"card1 amdgpu", "hwmon", true, 42.5, 1234.5, 250, false, true, 17});
    // No power reading and a limit of 0, yet energy and a reading count: the expectations below
    // rely on the first two being left out and the last two being served.
    s.gpus.push_back({"NVML 0 \"Big\" C:\\GPU\nrev", "nvml", false, 0, 0.25, 0, true, false, 3});
    return s;
}

// The raw name, because the reader unescapes label values before the lookup compares them. It must
// stay equal to the second name in two_gpus.
const std::string kQuoted = "NVML 0 \"Big\" C:\\GPU\nrev";

TEST(MetricsFormat, AcceptHeaderChoosesTheFormat) {
    struct Case {
        const char* accept;
        MetricsFormat want;
    } cases[] = {
        // Prometheus 2.42's own header.
        {"application/openmetrics-text;version=1.0.0,application/openmetrics-text;version=0.0.1;q=0.75,"
         "text/plain;version=0.0.4;q=0.5,*/*;q=0.1",
         MetricsFormat::openmetrics},
        {"application/openmetrics-text", MetricsFormat::openmetrics},
        {"APPLICATION/OpenMetrics-Text; Version=\"1.0.0\"; q=0.9, text/plain; q=0.5", MetricsFormat::openmetrics},
        {"application/openmetrics-text; version=0.0.1", MetricsFormat::openmetrics},
        {"", MetricsFormat::prometheus_text},
        {"*/*", MetricsFormat::prometheus_text},
        {"text/plain;version=0.0.4", MetricsFormat::prometheus_text},
        {"application/json", MetricsFormat::prometheus_text},
        {"application/openmetrics-text;q=0", MetricsFormat::prometheus_text},
        {"application/openmetrics-text;q=0.3, text/plain;q=0.5", MetricsFormat::prometheus_text},
        {"application/openmetrics-text;q=0.5, text/plain;q=0.5", MetricsFormat::openmetrics},
        {"application/openmetrics-text;version=2.0.0", MetricsFormat::prometheus_text},
        {"application/openmetrics-text;q=bogus", MetricsFormat::prometheus_text},
        {",,; ;=,application/openmetrics-text;;q=1;", MetricsFormat::openmetrics},
    };
    for (const Case& c : cases) EXPECT_EQ(negotiate_format(c.accept), c.want) << c.accept;
    // Compared in full, since the scraper picks its parser by this header.
    EXPECT_STREQ(content_type(MetricsFormat::prometheus_text), "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_STREQ(content_type(MetricsFormat::openmetrics),
                 "application/openmetrics-text; version=1.0.0; charset=utf-8");
}

// Backslash, double quote and newline are escaped, and other valid characters pass unchanged. Each
// byte that is not part of a valid UTF-8 sequence becomes one U+FFFD (EF BF BD): the two bytes
// left of a cut three-byte sequence give two of them, and the three bytes of an encoded surrogate
// give three.
TEST(MetricsFormat, LabelValuesAreEscapedAndUtf8) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"card1 amdgpu", "card1 amdgpu"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"C:\\GPU", "C:\\\\GPU"},
        {"two\nlines", "two\\nlines"},
        {"\\\"\n", "\\\\\\\"\\n"},
        {"Radeon\xE2\x84\xA2 \xF0\x9F\x98\x80", "Radeon\xE2\x84\xA2 \xF0\x9F\x98\x80"},  // ™ and an emoji stay
        {"bad\xFF", "bad\xEF\xBF\xBD"},
        {"cut\xE2\x84", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},       // a sequence cut short
        {"overlong\xC0\xAF", "overlong\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate\xED\xA0\x80", "surrogate\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"tab\tstays", "tab\tstays"},
    };
    for (const Case& c : cases) EXPECT_EQ(escape_label_value(c.in), c.out) << c.in;
}

// The first table fixes the spelling, including the short form of 0.1 and the exponent's sign and
// two digits. The second loop checks that no precision is lost.
TEST(MetricsFormat, ValuesReadBackExactly) {
    struct Case {
        double in;
        const char* out;
    } cases[] = {
        {42.5, "42.5"},     {0, "0"},         {17, "17"},           {0.1, "0.1"},
        {1e21, "1e+21"},    {1e-7, "1e-07"},  {123456789, "123456789"},
        {NAN, "NaN"},       {INFINITY, "+Inf"}, {-INFINITY, "-Inf"},
    };
    // Comparing text also lets NaN be tested, which as a number is unequal to itself.
    for (const Case& c : cases) EXPECT_EQ(format_sample_value(c.in), c.out);
    // Hard cases for a double: a value that needs 17 significant digits, the smallest subnormal
    // and the largest finite number. Equality is meant to be exact here, with no tolerance.
    for (double v : {0.30000000000000004, 1234.5678901234567, 5e-324, 1.7976931348623157e308})
        EXPECT_EQ(std::strtod(format_sample_value(v).c_str(), nullptr), v);
}

// Per format: the family names, which differ for counters and the build info.
struct FormatCase {
    MetricsFormat format;
    // Handed to the reader as its openmetrics flag, so it must agree with format.
    bool om;
    // In the text format this name ends in _total, in OpenMetrics it does not; the sample's name
    // is the same in both.
    const char* energy_family;
    const char* readings_family;
    // The info type adds _info to its samples, so the OpenMetrics family drops it.
    const char* build_family;
};
const FormatCase kFormats[] = {
    {MetricsFormat::prometheus_text, false, "voltrace_gpu_energy_joules_total", "voltrace_readings_total",
     "voltrace_build_info"},
    {MetricsFormat::openmetrics, true, "voltrace_gpu_energy_joules", "voltrace_readings", "voltrace_build"},
};

// Renders one snapshot in each format and reads it back under that format's rules, then checks the
// families in order, each GPU's samples and the build info. Working on parsed data keeps this test
// free of help texts and exact layout, which OneGpuInBothFormats pins.
TEST(MetricsExposition, BodiesReadBackAsTheSnapshot) {
    for (const FormatCase& fc : kFormats) {
        SCOPED_TRACE(fc.om ? "OpenMetrics" : "text format");
        mktest::Exposition e = mktest::parse_exposition(render_metrics(two_gpus(), fc.format, "1.0.0"), fc.om);
        // One failure for each broken rule, without ending the test, so all of them show in one
        // run.
        for (const std::string& err : e.errors) ADD_FAILURE() << err;

        struct Family {
            const char* name;
            const char* type;
            // Expected in OpenMetrics alone; the text format has no UNIT line, so there the parsed
            // unit must be empty.
            const char* unit;
        } families[] = {
            {"voltrace_gpu_power_watts", "gauge", "watts"},
            {fc.energy_family, "counter", "joules"},
            {"voltrace_gpu_power_limit_watts", "gauge", "watts"},
            {"voltrace_gpu_asleep", "gauge", ""},
            {"voltrace_gpu_up", "gauge", ""},
            {fc.readings_family, "counter", ""},
            {fc.build_family, fc.om ? "info" : "gauge", ""},
        };
        // Fatal, because the loop below indexes e.families by the size of the expected table.
        ASSERT_EQ(e.families.size(), std::size(families));
        for (std::size_t i = 0; i < std::size(families); ++i) {
            EXPECT_EQ(e.families[i].name, families[i].name);
            EXPECT_EQ(e.families[i].type, families[i].type);
            EXPECT_EQ(e.families[i].unit, fc.om ? families[i].unit : "") << families[i].name;
        }

        // A missing sample is reported and yields NAN, which equals nothing, so the caller's
        // comparison fails as well instead of dereferencing null.
        auto value = [&](const char* name, const std::string& gpu) {
            const mktest::MetricSample* s = e.sample(name, gpu);
            EXPECT_TRUE(s) << name << " of " << gpu;
            if (s) {
                // The source label follows the GPU: the quoted name comes from NVML, the other
                // from hwmon.
                EXPECT_EQ(s->labels.at("source"), gpu == kQuoted ? "nvml" : "hwmon");
            }
            return s ? s->value : NAN;
        };
        EXPECT_EQ(value("voltrace_gpu_power_watts", "card1 amdgpu"), 42.5);
        EXPECT_EQ(value("voltrace_gpu_energy_joules_total", "card1 amdgpu"), 1234.5);
        EXPECT_EQ(value("voltrace_gpu_power_limit_watts", "card1 amdgpu"), 250);
        // Flags are served as 0 or 1.
        EXPECT_EQ(value("voltrace_gpu_asleep", "card1 amdgpu"), 0);
        EXPECT_EQ(value("voltrace_gpu_up", "card1 amdgpu"), 1);
        EXPECT_EQ(value("voltrace_readings_total", "card1 amdgpu"), 17);
        // The sleeping GPU has no reading and no known limit: those samples are absent.
        EXPECT_EQ(e.sample("voltrace_gpu_power_watts", kQuoted), nullptr);
        EXPECT_EQ(e.sample("voltrace_gpu_power_limit_watts", kQuoted), nullptr);
        // Counters remain for a GPU that sleeps and did not answer; only its power reading and
        // limit drop out.
        EXPECT_EQ(value("voltrace_gpu_energy_joules_total", kQuoted), 0.25);
        EXPECT_EQ(value("voltrace_gpu_asleep", kQuoted), 1);
        EXPECT_EQ(value("voltrace_gpu_up", kQuoted), 0);
        EXPECT_EQ(value("voltrace_readings_total", kQuoted), 3);
        const mktest::MetricFamily* build = e.family(fc.build_family);
        // Fatal, since build is dereferenced next.
        ASSERT_TRUE(build);
        ASSERT_EQ(build->samples.size(), 1u);
        // The same sample name in both formats, although the family is voltrace_build in
        // OpenMetrics.
        EXPECT_EQ(build->samples[0].name, "voltrace_build_info");
        EXPECT_EQ(build->samples[0].labels.at("version"), "1.0.0");
        EXPECT_EQ(build->samples[0].value, 1);
    }
}

// Pins the bodies byte for byte, which covers what the reader does not check: the order of the
// metadata lines, the help texts and the order of the labels.
TEST(MetricsExposition, OneGpuInBothFormats) {
    MetricsSnapshot one;
    // The limit of 0 means unknown. As no GPU here has one, the whole limit family is missing from
    // both bodies, header lines included.
    one.gpus.push_back({"card0 i915", "energy", true, 7.25, 90, 0, false, true, 2});
    EXPECT_EQ(render_metrics(one, MetricsFormat::prometheus_text, "1.0.0"),
              "# HELP voltrace_gpu_power_watts The GPU's latest power reading, in watts.\n"
              "# TYPE voltrace_gpu_power_watts gauge\n"
              "voltrace_gpu_power_watts{gpu=\"card0 i915\",source=\"energy\"} 7.25\n"
              "# HELP voltrace_gpu_energy_joules_total Energy the GPU used since voltrace began sampling it, in joules.\n"
              "# TYPE voltrace_gpu_energy_joules_total counter\n"
              "voltrace_gpu_energy_joules_total{gpu=\"card0 i915\",source=\"energy\"} 90\n"
              "# HELP voltrace_gpu_asleep 1 while the GPU sleeps and is not polled, else 0.\n"
              "# TYPE voltrace_gpu_asleep gauge\n"
              "voltrace_gpu_asleep{gpu=\"card0 i915\",source=\"energy\"} 0\n"
              "# HELP voltrace_gpu_up 1 when the GPU answered its last reading, else 0.\n"
              "# TYPE voltrace_gpu_up gauge\n"
              "voltrace_gpu_up{gpu=\"card0 i915\",source=\"energy\"} 1\n"
              "# HELP voltrace_readings_total Readings taken of the GPU.\n"
              "# TYPE voltrace_readings_total counter\n"
              "voltrace_readings_total{gpu=\"card0 i915\",source=\"energy\"} 2\n"
              "# HELP voltrace_build_info voltrace's version; the value is always 1.\n"
              "# TYPE voltrace_build_info gauge\n"
              "voltrace_build_info{version=\"1.0.0\"} 1\n");
    // The differences from the text body: TYPE comes first and HELP last, UNIT appears for
    // families that have one, counter families lose _total while their samples keep it, and "#
    // EOF" closes the body.
    EXPECT_EQ(render_metrics(one, MetricsFormat::openmetrics, "1.0.0"),
              "# TYPE voltrace_gpu_power_watts gauge\n"
              "# UNIT voltrace_gpu_power_watts watts\n"
              "# HELP voltrace_gpu_power_watts The GPU's latest power reading, in watts.\n"
              "voltrace_gpu_power_watts{gpu=\"card0 i915\",source=\"energy\"} 7.25\n"
              "# TYPE voltrace_gpu_energy_joules counter\n"
              "# UNIT voltrace_gpu_energy_joules joules\n"
              "# HELP voltrace_gpu_energy_joules Energy the GPU used since voltrace began sampling it, in joules.\n"
              "voltrace_gpu_energy_joules_total{gpu=\"card0 i915\",source=\"energy\"} 90\n"
              "# TYPE voltrace_gpu_asleep gauge\n"
              "# HELP voltrace_gpu_asleep 1 while the GPU sleeps and is not polled, else 0.\n"
              "voltrace_gpu_asleep{gpu=\"card0 i915\",source=\"energy\"} 0\n"
              "# TYPE voltrace_gpu_up gauge\n"
              "# HELP voltrace_gpu_up 1 when the GPU answered its last reading, else 0.\n"
              "voltrace_gpu_up{gpu=\"card0 i915\",source=\"energy\"} 1\n"
              "# TYPE voltrace_readings counter\n"
              "# HELP voltrace_readings Readings taken of the GPU.\n"
              "voltrace_readings_total{gpu=\"card0 i915\",source=\"energy\"} 2\n"
              "# TYPE voltrace_build info\n"
              "# HELP voltrace_build voltrace's version; the value is always 1.\n"
              "voltrace_build_info{version=\"1.0.0\"} 1\n"
              "# EOF\n");
}

// With no GPU, the per-GPU families must vanish together with their HELP and TYPE lines, leaving
// one family.
TEST(MetricsExposition, NoGpusLeavesTheBuildInfo) {
    for (const FormatCase& fc : kFormats) {
        mktest::Exposition e = mktest::parse_exposition(render_metrics({}, fc.format, "1.0.0"), fc.om);
        EXPECT_TRUE(e.errors.empty()) << (e.errors.empty() ? "" : e.errors[0]);
        ASSERT_EQ(e.families.size(), 1u);
        EXPECT_EQ(e.families[0].name, fc.build_family);
    }
}

}  // namespace
