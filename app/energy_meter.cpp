#include "app/energy_meter.hpp"

namespace {

void mark_time(EnergyMeter& m, double now) {
    if (!m.timed) {
        m.timed = true;
        m.start_s = m.last_s = now;
    } else if (now > m.last_s) {
        m.last_s = now;
    }
}

}  // namespace

void EnergyMeter::start() {
    *this = EnergyMeter{};
    started = true;
}

void EnergyMeter::add_reading(double watts, double now) {
    started = true;
    if (!counter && have_reading && now > last_s) joules += (watts + last_w) / 2 * (now - last_s);
    if (!counter) mark_time(*this, now);
    have_reading = true;
    last_w = watts;
}

void EnergyMeter::add_counter(double counter_j, double now) {
    started = true;
    if (!counter) {
        // The counter takes over from whatever was integrated before it answered.
        counter = true;
        counter_base_j = counter_j;
    } else if (counter_j < counter_last_j) {
        joules += counter_last_j - counter_base_j;
        counter_base_j = counter_j;
    }
    counter_last_j = counter_j;
    mark_time(*this, now);
}

double EnergyMeter::total_joules() const {
    return counter ? joules + (counter_last_j - counter_base_j) : joules;
}

double EnergyMeter::seconds() const { return timed ? last_s - start_s : 0; }

double EnergyMeter::average_watts() const {
    double s = seconds();
    return s > 0 ? total_joules() / s : 0;
}
