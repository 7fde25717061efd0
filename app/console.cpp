#include "app/console.hpp"

#include <cstdio>

#include "app/sampler_thread.hpp"
#include "mosskit/runtime/service.hpp"

namespace {

// How long the end of a run waits for sampling to say its last, seconds.
constexpr double kStopWaitSeconds = 2.0;

}  // namespace

void print_console(const Snapshot& snapshot) {
    if (snapshot.console.empty()) return;
    for (const std::string& line : snapshot.console) std::printf("%s\n", line.c_str());
    mk_flush_stdout();
}

void print_stop(SamplerThread& sampler) {
    sampler.request(Request::stop);
    sampler.stop(kStopWaitSeconds);
    for (const Snapshot& s : sampler.take()) print_console(s);
}
