/*
 * Keeps one GPU's running statistics beside a ring of tick bits. A tick must be opened with begin
 * before accept marks it; otherwise the reading still enters the statistics and energy but not the
 * held count.
 */
#include "app/gpu_state.hpp"

HeldTicks::HeldTicks(std::size_t capacity) : capacity_(capacity) {}

void HeldTicks::begin(std::int64_t tick) {
    if (tick != end_) return;
    std::size_t pos = static_cast<std::size_t>(tick) % capacity_;
    // Words are added while the ring first fills: with a capacity of 100, tick 64 adds the second
    // word and tick 100 reuses position 0.
    if (bits_.size() * 64 <= pos) bits_.push_back(0);
    std::uint64_t bit = std::uint64_t{1} << (pos % 64);
    if (bits_[pos / 64] & bit) --count_;  // the oldest tick goes
    bits_[pos / 64] &= ~bit;
    ++end_;
}

void HeldTicks::mark(std::int64_t tick) {
    if (tick >= end_ || tick < end_ - static_cast<std::int64_t>(capacity_) || tick < 0) return;
    std::size_t pos = static_cast<std::size_t>(tick) % capacity_;
    std::uint64_t bit = std::uint64_t{1} << (pos % 64);
    if (!(bits_[pos / 64] & bit)) ++count_;
    bits_[pos / 64] |= bit;
}

GpuState::GpuState(std::size_t history_ticks) : held(history_ticks) { energy.start(); }

void GpuState::accept(double watts, double t, std::int64_t tick) {
    if (watts > bar_scale_w) bar_scale_w = watts;
    if (readings == 0) {
        min_w = max_w = watts;
    } else {
        if (watts < min_w) min_w = watts;
        if (watts > max_w) max_w = watts;
    }
    last_w = watts;
    ++readings;
    held.mark(tick);
    energy.add_reading(watts, t);
}
