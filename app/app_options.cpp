#include "app/app_options.hpp"

#include <cmath>
#include <cstdlib>

#include "app/sampler.hpp"

namespace {

const char* const kPeriodError = "--period needs a number of seconds from 0.05 to 3600";

bool parse_period(const std::string& text, double& seconds) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    if (v < kMinPeriodSeconds || v > kMaxPeriodSeconds) return false;
    seconds = v;
    return true;
}

}  // namespace

std::vector<std::string> app_log_columns() {
    return {"max_temp_millic", "battery_percent", "gpu_watts", "all_gpus_watts", "gpu_energy_wh"};
}

std::vector<std::string> app_option_forms() { return {"--period", "--period="}; }

bool parse_app_options(const std::vector<std::string>& rest, AppOptions& out, std::string& error) {
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string& arg = rest[i];
        std::string value;
        if (arg == "--period") {
            if (i + 1 >= rest.size()) {
                error = kPeriodError;
                return false;
            }
            value = rest[++i];
        } else if (arg.rfind("--period=", 0) == 0) {
            value = arg.substr(9);
        } else {
            continue;  // a plain word: not the application's
        }
        if (!parse_period(value, out.period_s)) {
            error = kPeriodError;
            return false;
        }
    }
    return true;
}
