#include "app/energy_meter.hpp"

void EnergyMeter::start(double now) {
    *this = EnergyMeter{};
    start_s = last_s = now;
}

void EnergyMeter::add_reading(double watts, double now) {
    if (start_s < 0) start(now);
    if (!counter) {
        if (have_reading && now > last_s) joules += (watts + last_w) / 2 * (now - last_s);
        last_s = now;
    }
    have_reading = true;
    last_w = watts;
}

void EnergyMeter::add_counter(double counter_j, double now) {
    if (start_s < 0) start(now);
    if (!counter) {
        // The counter takes over from whatever was integrated before it answered.
        counter = true;
        counter_base_j = counter_j;
    } else if (counter_j < counter_last_j) {
        joules += counter_last_j - counter_base_j;
        counter_base_j = counter_j;
    }
    counter_last_j = counter_j;
    if (now > last_s) last_s = now;
}

double EnergyMeter::total_joules() const {
    return counter ? joules + (counter_last_j - counter_base_j) : joules;
}

double EnergyMeter::seconds() const { return start_s < 0 ? 0 : last_s - start_s; }

double EnergyMeter::average_watts() const {
    double s = seconds();
    return s > 0 ? total_joules() / s : 0;
}
