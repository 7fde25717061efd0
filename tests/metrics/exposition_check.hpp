// A strict reader of the two exposition formats for tests: it parses a body
// the way Prometheus does and lists every rule the body breaks.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace mktest {

struct MetricSample {
    std::string name;
    std::map<std::string, std::string> labels;  // unescaped values
    double value = 0;
};

struct MetricFamily {
    std::string name;  // as TYPE names it
    std::string type;
    std::string help;
    std::string unit;
    std::vector<MetricSample> samples;
};

struct Exposition {
    std::vector<MetricFamily> families;  // in the body's order
    std::vector<std::string> errors;     // empty for a clean body

    const MetricFamily* family(const std::string& name) const;
    // The sample of that name whose gpu label is gpu, or null.
    const MetricSample* sample(const std::string& name, const std::string& gpu) const;
};

// openmetrics: read the body as OpenMetrics 1.0.0, else as text format 0.0.4.
Exposition parse_exposition(const std::string& body, bool openmetrics);

}  // namespace mktest
