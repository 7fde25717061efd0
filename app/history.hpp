// A day of readings as the window keeps them: one item per tick since
// sampling began, with the tick's time and every GPU's watts at that tick
// (NaN where a GPU gave none), in rings that let the oldest tick go when a
// day is full. A min/max summary per block of ticks lets the graph draw a
// whole day about as fast as two minutes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class History {
public:
    static constexpr std::size_t kTicks = 86400;  // a day at one reading a second
    static constexpr std::size_t kBlock = 32;     // ticks per min/max summary

    // capacity: ticks held, a multiple of kBlock.
    explicit History(std::size_t capacity = kTicks);

    // Empties the history for a set of gpus GPUs.
    void restart(std::size_t gpus);
    // Tick `tick` (0, 1, 2, ... in order) began `seconds` after sampling began;
    // when the history is full the oldest tick goes.
    void add_tick(std::int64_t tick, double seconds);
    // GPU gpu's reading at a tick held (NaN: none); anything else is dropped.
    void set(std::size_t gpu, std::int64_t tick, double watts);

    std::size_t capacity() const { return capacity_; }
    std::size_t gpus() const { return gpus_; }
    std::int64_t first() const { return end_ - static_cast<std::int64_t>(held_); }  // oldest tick held
    std::int64_t end() const { return end_; }  // one past the newest tick
    bool holds(std::int64_t tick) const { return tick >= first() && tick < end_; }
    double seconds(std::int64_t tick) const;   // since sampling began; NaN when not held
    double watts(std::size_t gpu, std::int64_t tick) const;  // NaN: none, or not held
    // Its readings at ticks from..to-1 into out[0..to-from), as watts() gives them.
    void watts(std::size_t gpu, std::int64_t from, std::int64_t to, double* out) const;
    // The lowest and highest reading of ticks from..to-1; false without any.
    bool range(std::size_t gpu, std::int64_t from, std::int64_t to, double& lo, double& hi) const;
    // Readings (not gaps) of a GPU held.
    std::size_t readings(std::size_t gpu) const { return gpu < gpus_ ? readings_[gpu] : 0; }
    // The oldest and newest reading held; false without any.
    bool first_and_last(std::size_t gpu, double& first_w, double& last_w) const;

private:
    std::size_t at(std::int64_t tick) const { return static_cast<std::size_t>(tick) % capacity_; }
    std::size_t block_at(std::int64_t tick) const {
        return static_cast<std::size_t>(tick) / kBlock % (capacity_ / kBlock);
    }

    std::size_t capacity_;
    std::size_t gpus_ = 0;
    std::int64_t end_ = 0;
    std::size_t held_ = 0;
    std::vector<double> seconds_;      // per tick
    std::vector<float> watts_;         // position * gpus_ + gpu
    std::vector<float> block_lo_;      // gpu * blocks + block; +inf: no reading yet
    std::vector<float> block_hi_;
    std::vector<std::size_t> readings_;  // per GPU
};
