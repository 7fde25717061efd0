// A frame of cards drawn over a restored background, and the finished card
// pixels it keeps. A card composited at the same place of a drawable of the
// same size, over the same background and after the same earlier drawing,
// comes out the same; so once it has been read back and blended, its pixels
// are kept in pixmaps on the display and copied from there, without
// XGetImage, XGetGeometry or sending the pixels again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mosskit/draw/card.hpp"
#include "x11_win32/mkx.h"

namespace xf {

// What a caller guarantees while its frame is open: everything under the
// cards it draws on `drawable` was restored to a background described by
// `underlay`, and the drawable is width x height pixels.
struct CardFrame {
    Display* display = nullptr;
    Drawable drawable = 0;
    int width = 0;  // pixels
    int height = 0;
    // Starts as the background's description; every card drawn and every
    // note_underlay is mixed in, so it describes what the next card lies over.
    std::uint64_t underlay = 0;
    // A partial frame draws only inside these rectangles (disjoint, drawable
    // pixels), over a background it restored there; empty: the whole drawable.
    std::vector<XRectangle> clip;
    // Where the cards drawn so far put pixels (their painted boxes, whatever
    // the clip), for the caller to see how far a widget's drawing reaches.
    std::vector<XRectangle> painted;
    // The plain middles of the cards drawn so far (drawable pixels): each is
    // filled whole wherever the frame draws, over whatever was there, so a
    // caller that knows a card will be drawn need not restore the
    // background under its middle first.
    std::vector<XRectangle> cores;
};

// The open frame, or null (cards are then read back every time).
CardFrame*& open_card_frame();

// Opens a card frame for its own lifetime; frames do not nest.
class CardFrameScope {
public:
    CardFrameScope(Display* display, Drawable drawable, int width, int height,
                   std::uint64_t background, std::vector<XRectangle> clip = {});
    CardFrame& frame() { return frame_; }
    ~CardFrameScope();
    CardFrameScope(const CardFrameScope&) = delete;
    CardFrameScope& operator=(const CardFrameScope&) = delete;

private:
    CardFrame frame_;
};

// Drawing other than cards that later cards of the frame may lie over (a
// widget's own fill under its header cards) mixes its description in here.
// Does nothing while no frame is open.
void note_underlay(std::uint64_t value);

// One step of the FNV-style mixing the underlay descriptions are made of.
std::uint64_t mix_underlay(std::uint64_t h, std::uint64_t value);

// One composited rectangle of a card as it was put: (x, y) on the drawable,
// 0x00RRGGBB words. Once kept, the pixels live in a pixmap on the display,
// so putting them again sends no pixels.
struct CardPatch {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // emptied once kept
    Pixmap pixmap = 0;
};

struct FinishedKey {
    CardKey card;
    int x = 0;  // drawable position of the card image's top-left pixel
    int y = 0;
    int drawable_width = 0;  // the clip the patches were cut to
    int drawable_height = 0;
    std::uint64_t underlay = 0;
    bool operator==(const FinishedKey& o) const;
};

// Mixes a card about to be drawn into the open frame's underlay.
void note_card(const FinishedKey& key);

// The patches of a kept card, or null. Counts a finished hit or miss.
const std::vector<CardPatch>* find_finished(const FinishedKey& key);

// Keeps the patches of a card just composited, with pixmaps made by
// upload(patch) on the open frame's display. The store is emptied when it
// would hold more than its limit of pixels.
void keep_finished(const FinishedKey& key, std::vector<CardPatch> patches,
                   Pixmap (*upload)(Display*, Drawable, GC, CardPatch&));

// Copies without clip or graphics exposures, on the open frame's display.
GC kept_card_gc();

std::size_t finished_card_count();
// Forgets every kept card; their pixmaps are freed when they belong to this
// connection.
void forget_finished_cards(Display* display);
int& finished_hits();
int& finished_misses();

}  // namespace xf
