// voltrace's own options, after the framework's common ones: --period,
// --headless and --metrics.
#pragma once

#include <string>
#include <vector>

#include "app/metrics/listen_address.hpp"
#include "mosskit/runtime/options.hpp"

struct AppOptions {
    double period_s = 1.0;  // seconds between readings
    bool headless = false;  // no display connection: console, log and metrics only
    bool metrics = false;   // serve the metrics endpoint on metrics_address
    ListenAddress metrics_address;
};

// The app section of the usage text.
inline constexpr const char* kAppHelp =
    "app options:\n"
    "  --period SECONDS       seconds between readings, 0.05 to 3600 (default 1)\n"
    "  --headless             no window: readings on the console, log and metrics only\n"
    "  --metrics [ADDR:]PORT  Prometheus metrics at http://ADDR:PORT/metrics (ADDR 127.0.0.1)";

// The log's columns after timestamp, app and event.
std::vector<std::string> app_log_columns();

// The forms the framework passes through to the application.
std::vector<std::string> app_option_forms();

// Reads the app options from what the framework left over, in order
// ("--period 0.5" or "--period=0.5", the same for --metrics); false with
// error set.
bool parse_app_options(const std::vector<std::string>& rest, AppOptions& out, std::string& error);

// Whether the app options go with the common ones (no --screenshot with
// --headless); false with error set.
bool app_options_fit(const AppOptions& app, const MkOptions& common, std::string& error);
