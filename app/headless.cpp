/*
 * Alternates between printing the sampler's snapshots and sleeping; the stop flag is looked at
 * only after a wake-up or at entry.
 */
#include "app/headless.hpp"

#include "app/console.hpp"
#include "app/headless_wait.hpp"
#include "app/sampler_thread.hpp"
#include "mosskit/runtime/service.hpp"

void run_headless_loop(SamplerThread& sampler) {
    for (;;) {
        if (g_mk_stop) {
            print_stop(sampler);
            return;
        }
        for (const Snapshot& s : sampler.take()) print_console(s);
        headless_wait();
    }
}
