/*
 * Parses a scraped metrics body line by line into families and samples, and records each broken
 * rule as text instead of stopping, so one test run can show several faults at once. Reader::read
 * splits the body, sends '#' lines to comment() and the rest to sample(), then runs the checks
 * that need whole families. Both handlers work on the last entry of out_.families, which makes a
 * family one contiguous block, metadata first. The om flag switches the rules that differ between
 * formats. A Reader serves one read(), since its results and its duplicate sets build up in
 * members.
 */
#include "tests/metrics/exposition_check.hpp"

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

namespace mktest {

namespace {

// Compares ASCII ranges directly, so the locale has no say. A digit passes except in first place:
// "a1" is a name, "1a" is not.
bool name_char(char c, bool first, bool colon) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') return true;
    if (colon && c == ':') return true;
    return !first && c >= '0' && c <= '9';
}

// Metric and family names pass colon = true; label names pass false.
bool valid_name(const std::string& s, bool colon) {
    if (s.empty()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!name_char(s[i], i == 0, colon)) return false;
    return true;
}

bool ends_with(const std::string& s, const std::string& suffix) {
    // The size test must come first: the subtraction is unsigned and would wrap for a suffix
    // longer than s.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A value as Go's ParseFloat reads it (and OpenMetrics allows).
bool parse_value(const std::string& text, double& value) {
    if (text == "NaN") return value = NAN, true;
    if (text == "+Inf" || text == "Inf") return value = INFINITY, true;
    if (text == "-Inf") return value = -INFINITY, true;
    // strtod leaves end on the terminator for an empty string, which the next check would take for
    // a full parse.
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // Anything left over means a partial parse: "1.5x" stops at the x and is refused.
    if (*end != '\0') return false;
    for (char c : text)  // strtod takes hex floats and "inf"; the formats do not
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return false;
    return true;
}

class Reader {
public:
    Reader(const std::string& body, bool om) : body_(body), om_(om) {}

    Exposition read() {
        // Checked on the body itself because getline returns a last line the same way with or
        // without its newline.
        if (!body_.empty() && body_.back() != '\n') error("the body does not end with a newline");
        std::istringstream lines(body_);
        std::string line;
        int number = 0;
        bool eof_seen = false;
        while (std::getline(lines, line)) {
            ++number;
            where_ = "line " + std::to_string(number) + " '" + line + "': ";
            // Lines after the marker are still parsed, so their own errors are listed too.
            if (eof_seen) error("text after # EOF");
            if (line.empty()) error("empty line");
            else if (line == "# EOF") {
                if (!om_) error("# EOF in the text format");
                eof_seen = true;
            } else if (line[0] == '#') comment(line);
            else sample(line);
        }
        if (om_ && !eof_seen) error("no # EOF at the end");
        for (const MetricFamily& f : out_.families) {
            // Emptiness stands for absence, so a HELP line with no text counts as missing. A
            // family opened by a stray sample gets this error and the next.
            if (f.help.empty()) error(f.name + " has no HELP");
            if (f.type.empty()) error(f.name + " has no TYPE");
            // In the text format the family itself carries _total; in OpenMetrics its samples do,
            // which sample() checks.
            if (!om_ && f.type == "counter" && !ends_with(f.name, "_total")) error(f.name + ": counter without _total");
            // For example, unit "joules" needs a family name ending in "_joules".
            if (!f.unit.empty() && !ends_with(f.name, "_" + f.unit)) error(f.name + ": unit is not its suffix");
        }
        return out_;
    }

private:
    void error(const std::string& what) { out_.errors.push_back(where_ + what); }

    // Returns the open family or starts a new one. A name that comes back after another family is
    // reported and gets a second entry, so its lines are still collected. The reference holds
    // until the next family is added.
    MetricFamily& family_for(const std::string& name) {
        if (out_.families.empty() || out_.families.back().name != name) {
            if (seen_.count(name)) error("family " + name + " appears twice");
            seen_.insert(name);
            out_.families.push_back(MetricFamily{name, "", "", "", {}});
        }
        return out_.families.back();
    }

    void comment(const std::string& line) {
        std::istringstream in(line);
        std::string hash, keyword, name;
        in >> hash >> keyword >> name;
        std::string rest;
        std::getline(in, rest);
        // The extraction stops before the separating space, so one is dropped here. Further spaces
        // stay, and "# TYPE a  gauge" with two of them fails as an unknown type.
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        if (keyword != "HELP" && keyword != "TYPE" && keyword != "UNIT") {
            error("unknown comment");
            return;
        }
        if (!valid_name(name, true)) error("bad family name");
        MetricFamily& f = family_for(name);
        // The metadata is stored even so; the error alone marks the wrong order.
        if (!f.samples.empty()) error("metadata after samples");
        if (keyword == "HELP") {
            if (!f.help.empty()) error("second HELP");
            f.help = rest;
        } else if (keyword == "TYPE") {
            if (!f.type.empty()) error("second TYPE");
            // The formats name the untyped case differently: "unknown" in OpenMetrics, "untyped"
            // in the text format.
            std::set<std::string> types = om_ ? std::set<std::string>{"counter", "gauge", "info", "unknown", "stateset",
                                                                      "histogram", "gaugehistogram", "summary"}
                                              : std::set<std::string>{"counter", "gauge", "untyped", "histogram",
                                                                      "summary"};
            if (!types.count(rest)) error("unknown type " + rest);
            f.type = rest;
        } else {
            if (!om_) error("UNIT in the text format");
            f.unit = rest;
        }
    }

    // The family a sample name belongs to in this format.
    std::string family_of(const std::string& sample_name) const {
        // In the text format a sample must bear its family's exact name. In OpenMetrics the suffix
        // is stripped for counter and info, judged by the type of the latest family, so TYPE has
        // to come before the samples.
        if (!om_ || out_.families.empty()) return sample_name;
        const MetricFamily& f = out_.families.back();
        if (f.type == "counter" && sample_name == f.name + "_total") return f.name;
        if (f.type == "info" && sample_name == f.name + "_info") return f.name;
        return sample_name;
    }

    // Walks one index through name, optional label set and value. A label or value that cannot be
    // delimited ends the line with an error and stores no sample; other faults are recorded and
    // the sample is kept.
    void sample(const std::string& line) {
        MetricSample s;
        std::size_t i = 0;
        while (i < line.size() && line[i] != '{' && line[i] != ' ') ++i;
        s.name = line.substr(0, i);
        if (!valid_name(s.name, true)) error("bad sample name");
        if (i < line.size() && line[i] == '{') {
            ++i;
            while (i < line.size() && line[i] != '}') {
                std::size_t eq = line.find('=', i);
                if (eq == std::string::npos || eq + 1 >= line.size() || line[eq + 1] != '"') {
                    error("bad label");
                    return;
                }
                std::string label = line.substr(i, eq - i);
                if (!valid_name(label, false) || label.rfind("__", 0) == 0) error("bad label name " + label);
                std::string value;
                // Steps over the equals sign and the opening quote.
                i = eq + 2;
                for (; i < line.size() && line[i] != '"'; ++i) {
                    if (line[i] != '\\') {
                        value += line[i];
                        continue;
                    }
                    // Taking the next character here keeps an escaped quote from ending the value.
                    // A backslash at the line's end yields '\0', reported as a bad escape and then
                    // as an unterminated value.
                    char e = i + 1 < line.size() ? line[++i] : '\0';
                    if (e == '\\') value += '\\';
                    else if (e == '"') value += '"';
                    else if (e == 'n') value += '\n';
                    else error("bad escape in a label value");
                }
                if (i >= line.size()) {
                    error("unterminated label value");
                    return;
                }
                if (s.labels.count(label)) error("label twice");
                s.labels[label] = value;
                ++i;
                // A comma before the closing brace is accepted.
                if (i < line.size() && line[i] == ',') ++i;
            }
            // Without a closing brace this moves i past the end, which is why the next check uses
            // >= and reports "no value".
            ++i;
        }
        if (i >= line.size() || line[i] != ' ') {
            error("no value");
            return;
        }
        std::string value = line.substr(i + 1);
        if (value.find(' ') != std::string::npos) error("a timestamp or more after the value");
        if (!parse_value(value, s.value)) error("bad value");
        std::string fname = family_of(s.name);
        if (out_.families.empty() || out_.families.back().name != fname) {
            // Opening a family here keeps later samples of the same name together and guarantees
            // that back() below has an element.
            error("sample " + s.name + " outside its family's block");
            family_for(fname);
        }
        MetricFamily& f = out_.families.back();
        // An OpenMetrics counter "x" with a sample also called "x" passes the block check above,
        // since family_of returns the name unchanged, and is caught here.
        if (om_ && f.type == "counter" && s.name != f.name + "_total") error("counter sample without _total");
        if (om_ && f.type == "counter" && (std::isnan(s.value) || s.value < 0)) error("counter below 0 or NaN");
        std::string key = s.name;
        // The map iterates in label order, so {a="1",b="2"} and {b="2",a="1"} give the same key.
        // The control bytes keep names and values apart.
        for (const auto& [k, v] : s.labels) key += "\x01" + k + "\x02" + v;
        if (!series_.insert(key).second) error("series twice");
        f.samples.push_back(s);
    }

    // A reference, so the body must outlive the Reader; parse_exposition uses both within one
    // expression.
    const std::string& body_;
    bool om_;
    // Prefix for error messages, set for each line and empty before the first.
    std::string where_;
    Exposition out_;
    std::set<std::string> seen_;
    std::set<std::string> series_;
};

}  // namespace

// Returns the first match, as a pointer into families that is valid while this Exposition lives
// unchanged.
const MetricFamily* Exposition::family(const std::string& name) const {
    for (const MetricFamily& f : families)
        if (f.name == name) return &f;
    return nullptr;
}

// Matches the sample's own name, not the family's, so one lookup of "..._total" works for both
// formats. Samples without a gpu label, such as the build info, cannot be found this way.
const MetricSample* Exposition::sample(const std::string& name, const std::string& gpu) const {
    for (const MetricFamily& f : families)
        for (const MetricSample& s : f.samples) {
            auto it = s.labels.find("gpu");
            if (s.name == name && it != s.labels.end() && it->second == gpu) return &s;
        }
    return nullptr;
}

Exposition parse_exposition(const std::string& body, bool openmetrics) { return Reader(body, openmetrics).read(); }

}  // namespace mktest
