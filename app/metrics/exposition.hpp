// The metrics as Prometheus reads them: the text exposition format 0.0.4, or
// OpenMetrics 1.0.0 for a scraper that asks for it.
#pragma once

#include <string>
#include <string_view>

#include "app/metrics/gpu_metrics.hpp"

enum class MetricsFormat { prometheus_text, openmetrics };

// The format an Accept header asks for: OpenMetrics when it accepts
// application/openmetrics-text at least as much as plain text, else the
// text format (also for an empty or unknown Accept).
MetricsFormat negotiate_format(std::string_view accept);

// The Content-Type of a body in format.
const char* content_type(MetricsFormat format);

// The whole body: every family with its HELP and TYPE (and UNIT in
// OpenMetrics), the GPUs' samples, the build info; "# EOF" ends OpenMetrics.
std::string render_metrics(const MetricsSnapshot& snapshot, MetricsFormat format, std::string_view version);

// A label value with backslash, double quote and newline escaped; bytes that
// are not UTF-8 become U+FFFD, which Prometheus requires of label values.
std::string escape_label_value(std::string_view value);

// A sample value as Prometheus writes it: the shortest text that reads back
// as the same double; NaN, +Inf and -Inf spelled so.
std::string format_sample_value(double value);
