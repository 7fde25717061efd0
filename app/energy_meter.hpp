// The energy a GPU used since its sampling began: from the hardware's counter
// where it has one, else from its readings integrated over monotonic time.
// Only intervals that pass the watts check count, so a counter's jump or
// reset adds nothing and the total never goes down.
#pragma once

struct EnergyMeter {
    bool started = false;  // sampling began
    bool timed = false;    // start_s holds the first reading's or count's time
    double start_s = 0;    // monotonic seconds of the first reading or count
    double last_s = 0;     // monotonic seconds of the latest one
    double joules = 0;     // counted so far
    bool counter = false;       // a hardware counter drives the total
    double counter_last_j = 0;  // the counter's latest value
    bool have_reading = false;  // last_w holds the latest reading
    double last_w = 0;

    // Sampling begins: everything counted so far is dropped.
    void start();
    // A reading of watts at now; integrated (trapezoids between readings)
    // only while no counter is known.
    void add_reading(double watts, double now);
    // The hardware counter read at now, joules. The increase since the last
    // count is added when the source accepted the interval (accepted) and it
    // is a plausible draw; otherwise the count only becomes the new start.
    void add_counter(double counter_j, double now, bool accepted);

    double total_joules() const { return joules; }
    // Seconds from the first reading or count to the latest: the time the
    // energy covers, so a steady draw averages to itself.
    double seconds() const;
    double average_watts() const;  // 0 before any time passed
};
