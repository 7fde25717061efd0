#include "app/energy_meter.hpp"

#include "app/power/numbers.hpp"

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

void EnergyMeter::add_counter(double counter_j, double now, bool accepted) {
    started = true;
    if (counter && accepted) {
        // The counter takes over from whatever was integrated before it
        // answered; a step back (a driver reload) or more than any board
        // draws over the interval is no energy.
        double added = counter_j - counter_last_j;
        double seconds = now - last_s;
        if (added >= 0 && (seconds <= 0 ? added == 0 : added / seconds <= kMaxWatts)) joules += added;
    }
    counter = true;
    counter_last_j = counter_j;
    mark_time(*this, now);
}

double EnergyMeter::seconds() const { return timed ? last_s - start_s : 0; }

double EnergyMeter::average_watts() const {
    double s = seconds();
    return s > 0 ? total_joules() / s : 0;
}
