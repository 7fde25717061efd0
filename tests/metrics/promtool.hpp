// Prometheus' own tools on an exposition body (Linux; Debian's prometheus
// package): promtool's linter for the text format, its OpenMetrics parser
// (through backfilling) for OpenMetrics.
#pragma once

#include <string>

namespace mktest {

// False, with why, when promtool cannot be run here.
bool promtool_available(std::string& why);
// promtool check metrics on body: its exit status; said gets what it printed.
int promtool_lint(const std::string& body, std::string& said);
// The body through promtool's OpenMetrics parser. Backfilling needs a
// timestamp on every sample, so one is appended to each; nothing else changes.
int promtool_parse_openmetrics(const std::string& body, std::string& said);

}  // namespace mktest
