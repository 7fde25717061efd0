#include "mosskit/draw/card_frame.hpp"

#include <unordered_map>
#include <utility>

namespace xf {

namespace {

// Room for the cards of several window sizes and themes: one 960 x 680
// frame of the application keeps about a tenth of this.
constexpr std::size_t kFinishedPixelLimit = std::size_t(4) << 20;  // pixels

constexpr std::uint64_t kPrime = 0x100000001b3ull;

struct FinishedKeyHash {
    std::size_t operator()(const FinishedKey& k) const {
        std::uint64_t h = CardKeyHash{}(k.card);
        for (int v : {k.x, k.y, k.drawable_width, k.drawable_height})
            h = mix_underlay(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
        return static_cast<std::size_t>(mix_underlay(h, k.underlay));
    }
};

struct FinishedStore {
    std::unordered_map<FinishedKey, std::vector<CardPatch>, FinishedKeyHash> cards;
    std::size_t pixels = 0;
};

FinishedStore& store() {
    static FinishedStore s;
    return s;
}

}  // namespace

std::uint64_t mix_underlay(std::uint64_t h, std::uint64_t value) { return (h ^ value) * kPrime; }

bool FinishedKey::operator==(const FinishedKey& o) const {
    return card == o.card && x == o.x && y == o.y && drawable_width == o.drawable_width &&
           drawable_height == o.drawable_height && underlay == o.underlay;
}

CardFrame*& open_card_frame() {
    static CardFrame* frame = nullptr;
    return frame;
}

CardFrameScope::CardFrameScope(Drawable drawable, int width, int height, std::uint64_t background)
    : frame_{drawable, width, height, mix_underlay(0x14650fb0739d0383ull, background)} {
    open_card_frame() = &frame_;
}

CardFrameScope::~CardFrameScope() { open_card_frame() = nullptr; }

void note_underlay(std::uint64_t value) {
    if (CardFrame* frame = open_card_frame()) frame->underlay = mix_underlay(frame->underlay, value);
}

void note_card(const FinishedKey& key) { note_underlay(FinishedKeyHash{}(key)); }

std::vector<CardPatch>* find_finished(const FinishedKey& key) {
    auto& cards = store().cards;
    auto it = cards.find(key);
    if (it == cards.end()) {
        ++finished_misses();
        return nullptr;
    }
    ++finished_hits();
    return &it->second;
}

void keep_finished(const FinishedKey& key, std::vector<CardPatch> patches) {
    FinishedStore& s = store();
    std::size_t pixels = 0;
    for (const CardPatch& p : patches) pixels += p.pixels.size();
    if (s.pixels + pixels > kFinishedPixelLimit) forget_finished_cards();
    if (pixels > kFinishedPixelLimit) return;
    if (s.cards.emplace(key, std::move(patches)).second) s.pixels += pixels;
}

std::size_t finished_card_count() { return store().cards.size(); }

void forget_finished_cards() {
    store().cards.clear();
    store().pixels = 0;
}

int& finished_hits() {
    static int v = 0;
    return v;
}
int& finished_misses() {
    static int v = 0;
    return v;
}

}  // namespace xf
