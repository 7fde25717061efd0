#include "app/history.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace

History::History(std::size_t capacity) : capacity_(std::max(capacity / kBlock, std::size_t{1}) * kBlock) {
    restart(0);
}

void History::restart(std::size_t gpus) {
    gpus_ = gpus;
    end_ = 0;
    held_ = 0;
    // The whole day is reserved at once: pages the ring has not written yet
    // take no memory, and the ring never copies itself while it grows.
    seconds_.clear();
    watts_.clear();
    seconds_.shrink_to_fit();
    watts_.shrink_to_fit();
    seconds_.reserve(capacity_);
    watts_.reserve(capacity_ * gpus);
    std::size_t blocks = capacity_ / kBlock;
    block_lo_.assign(gpus * blocks, kInf);
    block_hi_.assign(gpus * blocks, -kInf);
    readings_.assign(gpus, 0);
}

void History::add_tick(std::int64_t tick, double seconds) {
    if (tick != end_) return;  // ticks come in order
    std::size_t pos = at(tick);
    if (seconds_.size() < capacity_) {
        seconds_.push_back(seconds);
        watts_.insert(watts_.end(), gpus_, kNone);
    } else {
        seconds_[pos] = seconds;
        for (std::size_t g = 0; g < gpus_; ++g) {
            float& w = watts_[pos * gpus_ + g];
            if (!std::isnan(w)) --readings_[g];  // the oldest tick goes
            w = kNone;
        }
    }
    if (static_cast<std::size_t>(tick) % kBlock == 0) {
        std::size_t blocks = capacity_ / kBlock;
        for (std::size_t g = 0; g < gpus_; ++g) {
            block_lo_[g * blocks + block_at(tick)] = kInf;
            block_hi_[g * blocks + block_at(tick)] = -kInf;
        }
    }
    ++end_;
    held_ = std::min(held_ + 1, capacity_);
}

void History::set(std::size_t gpu, std::int64_t tick, double watts) {
    if (gpu >= gpus_ || !holds(tick)) return;
    float& w = watts_[at(tick) * gpus_ + gpu];
    bool had = !std::isnan(w);
    w = static_cast<float>(watts);
    bool has = !std::isnan(w);
    if (has && !had) ++readings_[gpu];
    if (!has && had) --readings_[gpu];
    if (!has) return;
    std::size_t b = gpu * (capacity_ / kBlock) + block_at(tick);
    block_lo_[b] = std::min(block_lo_[b], w);
    block_hi_[b] = std::max(block_hi_[b], w);
}

double History::seconds(std::int64_t tick) const { return holds(tick) ? seconds_[at(tick)] : NAN; }

double History::watts(std::size_t gpu, std::int64_t tick) const {
    if (gpu >= gpus_ || !holds(tick)) return NAN;
    return watts_[at(tick) * gpus_ + gpu];
}

void History::watts(std::size_t gpu, std::int64_t from, std::int64_t to, double* out) const {
    if (from >= to) return;
    std::fill(out, out + (to - from), NAN);
    if (gpu >= gpus_) return;
    const std::int64_t b = std::min(to, end_);
    std::int64_t t = std::max(from, first());
    // Positions walk the ring without a division per tick.
    for (std::size_t pos = t < b ? at(t) : 0; t < b; ++t) {
        out[t - from] = watts_[pos * gpus_ + gpu];
        if (++pos == capacity_) pos = 0;
    }
}

bool History::range(std::size_t gpu, std::int64_t from, std::int64_t to, double& lo, double& hi) const {
    if (gpu >= gpus_) return false;
    from = std::max(from, first());
    to = std::min(to, end_);
    if (from >= to) return false;
    float l = kInf, h = -kInf;
    const std::size_t blocks = capacity_ / kBlock;
    const auto block = static_cast<std::int64_t>(kBlock);
    // Positions walk the ring without a division per tick.
    std::size_t pos = at(from);
    auto step = [&](std::size_t n) {
        pos += n;
        if (pos >= capacity_) pos -= capacity_;
    };
    for (std::int64_t t = from; t < to;) {
        // A whole block held: its summary. (A block whose first tick has
        // gone is partly summarised for its successor and is read tick by tick.)
        if (t % block == 0 && t + block <= to) {
            std::size_t b = gpu * blocks + pos / kBlock;
            l = std::min(l, block_lo_[b]);
            h = std::max(h, block_hi_[b]);
            t += block;
            step(kBlock);
            continue;
        }
        float w = watts_[pos * gpus_ + gpu];
        if (w < l) l = w;  // NaN compares false: a gap changes nothing
        if (w > h) h = w;
        ++t;
        step(1);
    }
    if (l > h) return false;
    lo = l;
    hi = h;
    return true;
}

bool History::first_and_last(std::size_t gpu, double& first_w, double& last_w) const {
    if (readings(gpu) == 0) return false;
    std::int64_t t = first();
    while (std::isnan(watts(gpu, t))) ++t;
    first_w = watts(gpu, t);
    t = end_ - 1;
    while (std::isnan(watts(gpu, t))) --t;
    last_w = watts(gpu, t);
    return true;
}
