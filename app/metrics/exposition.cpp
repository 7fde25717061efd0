// The two exposition formats. They differ in three places: OpenMetrics names
// a counter's family without "_total", knows UNIT and info families, and
// ends with "# EOF".
#include "app/metrics/exposition.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Selects the word after "# TYPE" and whether add_family appends "_total" to the sample name.
enum class Kind { gauge, counter };

// One family of samples per GPU. value gives false for a GPU without a sample.
struct Family {
    const char* name;  // the sample's name, without a counter's "_total"
    Kind kind;
    // add_metadata tests the first character, so a family without a unit needs an empty string
    // here, not a null pointer. The text format never writes it.
    const char* unit;  // the name's unit suffix, or empty
    const char* help;
    // A plain function pointer, so the table's lambdas must capture nothing. They may write out
    // even when they return false, and add_family reads it only after true.
    bool (*value)(const GpuMetrics& gpu, double& out);
};

// Table order is the order of the families in the body. An accessor that returns false drops only
// that GPU's sample: a GPU without a current reading is missing from the power family but still
// appears under energy, asleep and up.
const Family kFamilies[] = {
    {"voltrace_gpu_power_watts", Kind::gauge, "watts", "The GPU's latest power reading, in watts.",
     [](const GpuMetrics& g, double& v) {
         v = g.watts;
         return g.have_watts;
     }},
    {"voltrace_gpu_energy_joules", Kind::counter, "joules",
     "Energy the GPU used since voltrace began sampling it, in joules.",
     [](const GpuMetrics& g, double& v) {
         v = g.energy_j;
         return true;
     }},
    {"voltrace_gpu_power_limit_watts", Kind::gauge, "watts", "The GPU's enforced power limit, in watts.",
     [](const GpuMetrics& g, double& v) {
         v = g.limit_w;
         // A limit of 0 means unknown, so it gives no sample instead of claiming a limit of zero
         // watts.
         return g.limit_w > 0;
     }},
    {"voltrace_gpu_asleep", Kind::gauge, "", "1 while the GPU sleeps and is not polled, else 0.",
     [](const GpuMetrics& g, double& v) {
         v = g.asleep ? 1 : 0;
         return true;
     }},
    {"voltrace_gpu_up", Kind::gauge, "", "1 when the GPU answered its last reading, else 0.",
     [](const GpuMetrics& g, double& v) {
         v = g.up ? 1 : 0;
         return true;
     }},
    {"voltrace_readings", Kind::counter, "", "Readings taken of the GPU.",
     [](const GpuMetrics& g, double& v) {
         // A double holds every count up to 2^53 exactly; beyond that the count is rounded.
         v = static_cast<double>(g.readings);
         return true;
     }},
};

// The length of the UTF-8 sequence at s[i], or 0 when it is not one.
std::size_t utf8_length(std::string_view s, std::size_t i) {
    // char may be signed, in which case bytes from 0x80 up would compare as negative numbers
    // without this cast.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range (no overlongs, no surrogates)
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII. The
    // narrowed second-byte ranges below do the same for longer sequences: E0 9F BF would spell
    // U+07FF, which fits in two bytes, ED A0 80 would be the surrogate U+D800, and anything past
    // F4 8F BF BF lies beyond U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else
        return 0;
    // A sequence cut off by the end of the string is refused here, before the following bytes are
    // read.
    if (i + n > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return n;
}

void add_labels(std::string& out, const GpuMetrics& gpu) {
    out += "{gpu=\"";
    out += escape_label_value(gpu.gpu);
    out += "\",source=\"";
    out += escape_label_value(gpu.source);
    out += "\"}";
}

void add_metadata(std::string& out, std::string_view family, const char* kind, const char* unit,
                  const char* help, MetricsFormat format) {
    // OpenMetrics gives the type first; the text format wants HELP before TYPE by convention.
    std::string type_line = "# TYPE " + std::string(family) + " " + kind + "\n";
    std::string help_line = "# HELP " + std::string(family) + " " + help + "\n";
    if (format == MetricsFormat::openmetrics) {
        out += type_line;
        // The UNIT line belongs to OpenMetrics only, and only to a family that has a unit.
        if (*unit) out += "# UNIT " + std::string(family) + " " + unit + "\n";
        out += help_line;
    } else {
        out += help_line;
        out += type_line;
    }
}

void add_family(std::string& out, const Family& f, const MetricsSnapshot& snapshot, MetricsFormat format) {
    std::string sample = f.name;
    if (f.kind == Kind::counter) sample += "_total";
    // Samples are collected apart from out, because the metadata has to come before them and may
    // only be written once at least one GPU has given a value.
    std::string samples;
    double v = 0;
    for (const GpuMetrics& gpu : snapshot.gpus) {
        if (!f.value(gpu, v)) continue;
        samples += sample;
        add_labels(samples, gpu);
        samples += ' ';
        samples += format_sample_value(v);
        samples += '\n';
    }
    if (samples.empty()) return;  // a family without samples is left out
    bool om = format == MetricsFormat::openmetrics;
    const char* kind = f.kind == Kind::counter ? "counter" : "gauge";
    // For voltrace_readings the samples are called voltrace_readings_total in both formats, but
    // the metadata names voltrace_readings in OpenMetrics and voltrace_readings_total in the text
    // format.
    add_metadata(out, om ? std::string_view(f.name) : std::string_view(sample), kind, f.unit, f.help, format);
    out += samples;
}

// One media range of an Accept header: its type and its q (1 when not given).
struct MediaRange {
    std::string type;     // lower case, without parameters
    std::string version;  // the version parameter, or empty
    double q = 1;
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Folds ASCII letters only, so the result does not depend on the process locale.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Splits at semicolons: the first piece is the type, each later one a parameter. "text/plain;
// version=0.0.4; q=0.5" gives type "text/plain", version "0.0.4" and q 0.5. Parameters other than
// q and version are ignored.
MediaRange parse_media_range(std::string_view item) {
    MediaRange range;
    std::size_t semi = item.find(';');
    range.type = lower(trim(item.substr(0, semi)));
    while (semi != std::string_view::npos) {
        item.remove_prefix(semi + 1);
        semi = item.find(';');
        std::string_view param = trim(item.substr(0, semi));
        std::size_t eq = param.find('=');
        // semi already points at the next parameter here, so skipping a piece without "=" still
        // moves the loop forward.
        if (eq == std::string_view::npos) continue;
        std::string key = lower(trim(param.substr(0, eq)));
        std::string_view value = trim(param.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (key == "q") {
            double q = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), q);
            // The number must fill the whole value and lie in 0 to 1. Otherwise, as with "0.5x" or
            // "2", q becomes 0 and the range counts as not accepted.
            range.q = (ec == std::errc() && end == value.data() + value.size() && q >= 0 && q <= 1) ? q : 0;
        } else if (key == "version") {
            range.version = std::string(value);
        }
    }
    return range;
}

}  // namespace

MetricsFormat negotiate_format(std::string_view accept) {
    double q_openmetrics = 0, q_text = 0;
    while (!accept.empty()) {
        std::size_t comma = accept.find(',');
        MediaRange r = parse_media_range(accept.substr(0, comma));
        // The last item has no comma, so the whole rest is removed and the loop ends.
        accept.remove_prefix(comma == std::string_view::npos ? accept.size() : comma + 1);
        // Both OpenMetrics versions that Prometheus asks for read a 1.0.0 body.
        if (r.type == "application/openmetrics-text" &&
            (r.version.empty() || r.version == "1.0.0" || r.version == "0.0.1"))
            q_openmetrics = std::max(q_openmetrics, r.q);
        else if (r.type == "text/plain" || r.type == "text/*" || r.type == "*/*")
            q_text = std::max(q_text, r.q);
    }
    // A tie goes to OpenMetrics. The test against 0 matters when both are 0, as for an empty
    // header, where the comparison alone would choose OpenMetrics.
    return q_openmetrics > 0 && q_openmetrics >= q_text ? MetricsFormat::openmetrics : MetricsFormat::prometheus_text;
}

const char* content_type(MetricsFormat format) {
    return format == MetricsFormat::openmetrics ? "application/openmetrics-text; version=1.0.0; charset=utf-8"
                                                : "text/plain; version=0.0.4; charset=utf-8";
}

std::string render_metrics(const MetricsSnapshot& snapshot, MetricsFormat format, std::string_view version) {
    std::string out;
    // An estimate to save reallocations, not a limit; the string still grows when names are long.
    out.reserve(512 + snapshot.gpus.size() * 700);
    for (const Family& f : kFamilies) add_family(out, f, snapshot, format);
    bool om = format == MetricsFormat::openmetrics;
    const char* help = "voltrace's version; the value is always 1.";
    // The info family drops its "_info" suffix in OpenMetrics, while the sample below keeps it in
    // both formats. The text format has no info type, so there it is a gauge.
    add_metadata(out, om ? "voltrace_build" : "voltrace_build_info", om ? "info" : "gauge", "", help, format);
    out += "voltrace_build_info{version=\"" + escape_label_value(version) + "\"} 1\n";
    // OpenMetrics allows nothing after this marker, so new families have to be added above it.
    if (om) out += "# EOF\n";
    return out;
}

std::string escape_label_value(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        char c = value[i];
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else {
            // Valid sequences are copied whole, so their continuation bytes are never examined as
            // characters of their own.
            std::size_t n = utf8_length(value, i);
            if (n == 0) {
                // U+FFFD in UTF-8. Stepping on by a single byte lets the next valid character
                // survive: an "a", a stray 0xFF and a "b" become "a", U+FFFD, "b".
                out += "\xEF\xBF\xBD";
                ++i;
                continue;
            }
            out.append(value.substr(i, n));
            i += n;
            continue;
        }
        ++i;
    }
    return out;
}

std::string format_sample_value(double value) {
    // Spelled out by hand because to_chars would write "nan" and "inf".
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    char buf[32];
    // Without a precision, to_chars gives the shortest text that reads back the same, such as
    // "0.1". It needs at most 24 characters for a double, so the buffer suffices.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, ec == std::errc() ? end : buf);
}
