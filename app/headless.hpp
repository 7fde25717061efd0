// A run without a display (--headless): sampling, the console lines, the log
// and the metrics as with a window, until a signal ends it as Stop does.
#pragma once

class SamplerThread;

// Prints what the sampler hands over until a stop is asked for, then its
// last lines. The sampler wakes it through headless_wake.
void run_headless_loop(SamplerThread& sampler);
