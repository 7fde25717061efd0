// The common command-line options of every framework application.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mosskit/runtime/theme.hpp"

struct MkOptions {
    std::int32_t width = 0;   // pixels; 0 = application default
    std::int32_t height = 0;  // pixels; 0 = application default
    bool fullscreen = false;
    std::string screenshot{};
    std::int32_t verbosity = 0;  // -1 quiet, 0 normal, 1 verbose
    std::string logging{};
    double interval = 5.0;  // seconds
    std::string render_mode{};
    bool prerender = false;
    std::vector<std::string> rest{};
};

// 0 go on, 1 informational output printed (exit 0), 2 error printed (exit 2).
int mk_options_parse(int argc, char** argv, const char* app_name, const char* version,
                     const char* app_help, const std::vector<std::string>& app_options,
                     const std::vector<std::string>& log_columns, MkOptions& opts);

std::string mk_options_usage(const char* app_name, const char* app_help,
                             const std::vector<std::string>& log_columns);

// What the last successful mk_options_parse call filled and was given, for
// the services that start later (mk_start_common reads the options, the app
// name and the log columns from here).
struct MkParsedApp {
    MkOptions* opts = nullptr;
    std::string app_name;
    std::vector<std::string> log_columns;
};
MkParsedApp& mk_parsed_app();
