/*
 * Turns a status snapshot into the three text cells of a log row, summing the GPUs that have a
 * reading and picking out the primary.
 */
#include "app/gpu_status.hpp"

#include <cstdio>

namespace {

std::string decimals(double value, int digits) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

}  // namespace

std::vector<std::string> gpu_log_values(const SamplerStatus& status) {
    std::string primary_watts, all_watts, primary_wh;
    double sum = 0;
    bool any = false;
    for (const GpuStatus& g : status.gpus) {
        if (g.has_watts) {
            sum += g.watts;
            any = true;
        }
        if (!g.primary) continue;
        if (g.has_watts) primary_watts = decimals(g.watts, 1);
        // Energy does not need a current reading, so a sleeping GPU keeps its total; 5400 J prints
        // as 1.500.
        if (g.readings > 0 || g.energy_j > 0) primary_wh = decimals(g.energy_j / 3600.0, 3);
    }
    if (any) all_watts = decimals(sum, 1);
    return {primary_watts, all_watts, primary_wh};
}
