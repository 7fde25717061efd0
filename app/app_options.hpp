// voltrace's own options, after the framework's common ones: --period.
#pragma once

#include <string>
#include <vector>

struct AppOptions {
    double period_s = 1.0;  // seconds between readings
};

// The app section of the usage text.
inline constexpr const char* kAppHelp =
    "app options:\n"
    "  --period SECONDS       seconds between readings, 0.05 to 3600 (default 1)";

// The log's columns after timestamp, app and event.
std::vector<std::string> app_log_columns();

// The forms the framework passes through to the application.
std::vector<std::string> app_option_forms();

// Reads the app options from what the framework left over, in order
// ("--period 0.5" or "--period=0.5"); false with error set.
bool parse_app_options(const std::vector<std::string>& rest, AppOptions& out, std::string& error);
