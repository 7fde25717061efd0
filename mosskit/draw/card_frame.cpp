/*
 * Keeps the finished pixels of cards in pixmaps on the display, so that a card drawn again under
 * the same conditions can be copied instead of composited. Opening a scope ties the store to the
 * display connection, then publishes its frame through a static pointer. The frame's underlay hash
 * takes in each noted drawing and is part of the lookup key, so different earlier drawing makes
 * later cards miss. The drawing code builds a key, notes the card, looks the key up, and after a
 * miss hands its patches over to be kept.
 */
#include "mosskit/draw/card_frame.hpp"

#include <unordered_map>
#include <utility>

namespace xf {

namespace {

// Room for the cards of many window sizes and themes: one 960 x 680 frame
// of the application keeps under 100,000 pixels.
constexpr std::size_t kFinishedPixelLimit = std::size_t(4) << 20;  // pixels

// The 64-bit FNV prime. It is odd, so multiplying by it modulo 2^64 maps different inputs to
// different results.
constexpr std::uint64_t kPrime = 0x100000001b3ull;

struct FinishedKeyHash {
    std::size_t operator()(const FinishedKey& k) const {
        std::uint64_t h = CardKeyHash{}(k.card);
        // The mixing depends on order, so position (1, 2) and position (2, 1) take different
        // paths. Negative positions, as for a card partly off the left edge, are sign-extended
        // first.
        for (int v : {k.x, k.y, k.drawable_width, k.drawable_height})
            h = mix_underlay(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
        return static_cast<std::size_t>(mix_underlay(h, k.underlay));
    }
};

// The kept cards of one display connection: its pixmaps and GC.
struct FinishedStore {
    std::unordered_map<FinishedKey, std::vector<CardPatch>, FinishedKeyHash> cards;
    // Total over the patches of all kept cards, checked against kFinishedPixelLimit.
    std::size_t pixels = 0;
    Display* display = nullptr;
    unsigned long connection = 0;  // MKXConnectionId of display
    GC gc = nullptr;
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

// Whether the store's pixmaps belong to this connection. A display record can
// be freed and a new one made at the same address, under another id.
bool store_is_of(Display* display) {
    FinishedStore& s = store();
    return display && s.display == display && s.connection == MKXConnectionId(display);
}

void adopt(Display* display) {
    FinishedStore& s = store();
    if (store_is_of(display)) return;
    // The old connection took its pixmaps and GC with it.
    s.cards.clear();
    s.pixels = 0;
    s.display = display;
    s.connection = MKXConnectionId(display);
    XGCValues values{};
    // Otherwise each XCopyArea from a kept pixmap could queue a GraphicsExpose or NoExpose event.
    values.graphics_exposures = False;
    s.gc = XCreateGC(display, MKXRootWindow(display, MKXDefaultScreen(display)), GCGraphicsExposures,
                     &values);
}

CardFrameScope::CardFrameScope(Display* display, Drawable drawable, int width, int height,
                               std::uint64_t background, std::vector<XRectangle> clip)
    : frame_{display, drawable, width, height, mix_underlay(0x14650fb0739d0383ull, background), std::move(clip), {}, {}} {
    adopt(display);
    open_card_frame() = &frame_;
}

CardFrameScope::~CardFrameScope() { open_card_frame() = nullptr; }

void note_underlay(std::uint64_t value) {
    if (CardFrame* frame = open_card_frame()) frame->underlay = mix_underlay(frame->underlay, value);
}

// The key already holds the underlay from before this card, so the new value depends on the whole
// chain of earlier drawing. The caller must build its key first.
void note_card(const FinishedKey& key) { note_underlay(FinishedKeyHash{}(key)); }

const std::vector<CardPatch>* find_finished(const FinishedKey& key) {
    auto& cards = store().cards;
    auto it = cards.find(key);
    if (it == cards.end()) {
        ++finished_misses();
        return nullptr;
    }
    ++finished_hits();
    // Adding other cards leaves this pointer valid; emptying the store ends it.
    return &it->second;
}

void keep_finished(const FinishedKey& key, std::vector<CardPatch> patches,
                   Pixmap (*upload)(Display*, Drawable, GC, CardPatch&)) {
    CardFrame* frame = open_card_frame();
    FinishedStore& s = store();
    if (!frame || !store_is_of(frame->display) || s.cards.count(key)) return;
    // Counted now because the upload loop empties the pixel vectors.
    std::size_t pixels = 0;
    for (const CardPatch& p : patches) pixels += p.pixels.size();
    if (pixels > kFinishedPixelLimit) return;
    // With 4,000,000 pixels kept, a card of 300,000 would pass the limit of 4,194,304, so all
    // older cards go first.
    if (s.pixels + pixels > kFinishedPixelLimit) forget_finished_cards(frame->display);
    for (CardPatch& p : patches) {
        p.pixmap = upload(frame->display, frame->drawable, s.gc, p);
        if (!p.pixmap) {
            // A card is kept with all its patches or not at all.
            for (CardPatch& made : patches)
                if (made.pixmap) XFreePixmap(frame->display, made.pixmap);
            return;
        }
        p.pixels = {};
    }
    s.cards.emplace(key, std::move(patches));
    s.pixels += pixels;
}

GC kept_card_gc() { return store().gc; }

std::size_t finished_card_count() { return store().cards.size(); }

void forget_finished_cards(Display* display) {
    FinishedStore& s = store();
    if (store_is_of(display))
        for (const auto& [key, patches] : s.cards)
            for (const CardPatch& p : patches)
                if (p.pixmap) XFreePixmap(display, p.pixmap);
    // The GC and connection stay, so keep_finished can go on uploading after this.
    s.cards.clear();
    s.pixels = 0;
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
