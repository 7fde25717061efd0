/*
 * Turns the words the framework left over into an AppOptions, then checks that against the common
 * options as a separate step. Parsing goes left to right: a repeated option's last value wins, and
 * the first bad value ends it with error set, while out keeps what earlier words stored.
 */
#include "app/app_options.hpp"

#include <cmath>
#include <cstdlib>

#include "app/sampler.hpp"

namespace {

const char* const kPeriodError = "--period needs a number of seconds from 0.05 to 3600";
const char* const kMetricsError = "--metrics needs [ADDRESS:]PORT";

bool parse_period(const std::string& text, double& seconds) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // strtod must use up the whole text, so "5s" fails. Empty text would pass that test and is
    // refused separately; NaN would slip through both range comparisons below.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    if (v < kMinPeriodSeconds || v > kMaxPeriodSeconds) return false;
    seconds = v;
    return true;
}

}  // namespace

std::vector<std::string> app_log_columns() {
    return {"max_temp_millic", "battery_percent", "gpu_watts", "all_gpus_watts", "gpu_energy_wh"};
}

std::vector<std::string> app_option_forms() {
    return {"--period", "--period=", "--headless", "--metrics", "--metrics="};
}

bool parse_app_options(const std::vector<std::string>& rest, AppOptions& out, std::string& error) {
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string& arg = rest[i];
        if (arg == "--headless") {
            out.headless = true;
            continue;
        }
        // The options with a value: "--name value" or "--name=value".
        bool period = arg == "--period" || arg.rfind("--period=", 0) == 0;
        bool metrics = arg == "--metrics" || arg.rfind("--metrics=", 0) == 0;
        if (!period && !metrics) continue;  // a plain word: not the application's
        std::size_t eq = arg.find('=');
        bool missing = eq == std::string::npos && i + 1 >= rest.size();
        // The two-word form takes the next word whatever it is and steps past it, so "--period
        // --headless" fails with "--headless" as the number. With no word left the value is empty,
        // which both options refuse.
        std::string value = eq != std::string::npos ? arg.substr(eq + 1) : missing ? "" : rest[++i];
        if (period && !parse_period(value, out.period_s)) {
            error = kPeriodError;
            return false;
        }
        if (metrics) {
            if (missing || value.empty()) {
                error = kMetricsError;
                return false;
            }
            if (!parse_listen_address(value, out.metrics_address)) {
                error = "invalid --metrics '" + value + "' (want [ADDRESS:]PORT, a numeric address, PORT 0..65535)";
                return false;
            }
            out.metrics = true;
        }
    }
    return true;
}

bool app_options_fit(const AppOptions& app, const MkOptions& common, std::string& error) {
    if (app.headless && !common.screenshot.empty()) {
        error = "--screenshot needs the window, not --headless";
        return false;
    }
    return true;
}
