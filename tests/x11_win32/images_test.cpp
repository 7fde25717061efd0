/*
 * Moves pixels between client-side images, pixmaps and windows and checks what arrives at drawable
 * edges, under clip rectangles and for ids that name nothing. The sources carry values computed
 * from their coordinates, so a pixel found in the wrong place tells where it came from. Targets
 * are mostly filled with a marker colour first, and counting what is left of it exposes stray
 * writes. Direct writes to a drawable's buffer bypass the layer and need GDI's pending drawing
 * finished beforehand.
 */
#include <cstdlib>
#include <cstring>

#include "tests/x11_win32/canvas.hpp"

namespace {

using ImagesTest = CanvasTest;

// A distinct pixel per position, with a fourth byte that must not matter.
uint32_t pattern(int x, int y) { return 0xAB000000u | static_cast<uint32_t>(y << 8 | x); }

void paint_pattern(Drawable d) {
    DrawableImpl* r = find_drawable(d);
    // GDI may batch its drawing; without the flush a pending fill could land on top of the pixels
    // written directly below.
    GdiFlush();
    for (int y = 0; y < r->height; ++y)
        for (int x = 0; x < r->width; ++x) r->pixels[y * r->width + x] = pattern(x, y);
}

// A 32-bit image of width x height in a malloc block, pixel (m, i) = 0x10000 + i * 256 + m.
XImage* numbered_image(int width, int height) {
    // The block must come from malloc because XDestroyImage frees the data along with the record.
    char* data = static_cast<char*>(std::malloc(static_cast<size_t>(width) * height * 4));
    // A line length of 0 leaves the stride to XCreateImage, which makes it width * 4 at this
    // depth.
    XImage* image = XCreateImage(nullptr, nullptr, 32, ZPixmap, 0, data, width, height, 32, 0);
    for (int i = 0; i < height; ++i)
        for (int m = 0; m < width; ++m) XPutPixel(image, m, i, 0x10000u + i * 256 + m);
    return image;
}

// From (5, 5) a 5 x 5 corner overlaps the pixmap; from (-3, -2) the overlap is 7 x 8 and image
// pixel (3, 2) holds pattern(0, 0). From (20, 0) nothing overlaps, yet the result is an all-zero
// image and not null. Inside pixels are never 0, since the pattern's top byte is 0xAB.
TEST_F(ImagesTest, GetImageReachingBeyondTheDrawableIsZeroOutside) {
    Pixmap p = make_canvas(10, 10);
    paint_pattern(p);
    struct Case {
        int x, y;
    };
    for (const Case& c : {Case{5, 5}, Case{-3, -2}, Case{20, 0}}) {
        SCOPED_TRACE(c.x);
        XImage* image = XGetImage(display, p, c.x, c.y, 10, 10, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 10);
        EXPECT_EQ(image->height, 10);
        EXPECT_EQ(image->bytes_per_line, 40);
        EXPECT_EQ(image->bits_per_pixel, 32);
        EXPECT_EQ(image->depth, 32);
        EXPECT_EQ(image->format, ZPixmap);
        EXPECT_EQ(image->byte_order, LSBFirst);
        for (int j = 0; j < 10; ++j) {
            for (int k = 0; k < 10; ++k) {
                const int sx = c.x + k, sy = c.y + j;
                const bool in = sx >= 0 && sx < 10 && sy >= 0 && sy < 10;
                uint32_t word;
                std::memcpy(&word, image->data + j * 40 + k * 4, 4);
                ASSERT_EQ(word, in ? pattern(sx, sy) : 0u) << k << "," << j;  // copied whole
                // XGetPixel drops the fourth byte that the raw word keeps: 0xAB000201 reads as
                // 0x000201.
                ASSERT_EQ(XGetPixel(image, k, j), in ? pattern(sx, sy) & 0xFFFFFF : 0u);
            }
        }
        EXPECT_EQ(XDestroyImage(image), 1);
    }
    // Id 0 and an id past the last record both find no drawable, which gives null, unlike an area
    // that merely lies outside.
    EXPECT_EQ(XGetImage(display, 0, 0, 0, 1, 1, AllPlanes, ZPixmap), nullptr);
    EXPECT_EQ(XGetImage(display, 1000, 0, 0, 1, 1, AllPlanes, ZPixmap), nullptr);
}

TEST_F(ImagesTest, PutImageWritesOnlyTheInsideAndZeroBeyondTheImage) {
    XImage* image = numbered_image(4, 4);
    struct Case {
        const char* what;
        bool clipped;  // through a context with clip rectangles covering everything
    };
    for (const Case& c : {Case{"direct", false}, Case{"clipped", true}}) {
        SCOPED_TRACE(c.what);
        Pixmap p = make_canvas(10, 10);
        fill(p, 0x777777);
        GC own = XCreateGC(display, 1, 0, nullptr);
        XRectangle all{0, 0, 10, 10};
        // The rectangle covers the whole canvas, so the clipped path must give exactly the results
        // of the direct one.
        if (c.clipped) XSetClipRectangles(display, own, 0, 0, &all, 1, Unsorted);

        // Source (2, 2) of size 4 x 4: columns and rows 4 and 5 lie beyond the image.
        ASSERT_EQ(XPutImage(display, p, own, image, 2, 2, 7, 7, 4, 4), 1);
        // Image pixel (2, 2) is 0x10000 + 2 * 256 + 2 = 0x10202.
        EXPECT_EQ(px(p, 7, 7), 0x10202u);
        EXPECT_EQ(px(p, 8, 7), 0x10203u);
        EXPECT_EQ(px(p, 7, 8), 0x10302u);
        EXPECT_EQ(px(p, 9, 7), 0u);  // source column 4
        EXPECT_EQ(px(p, 7, 9), 0u);  // source row 4
        EXPECT_EQ(px(p, 6, 7), 0x777777u);
        EXPECT_EQ(px(p, 7, 6), 0x777777u);
        // Of the 4 x 4 target at (7, 7) only columns and rows 7 to 9 exist, so 9 pixels change: 4
        // from the image and 5 zeros.
        EXPECT_EQ(box_of(p, 0x777777).count, 100 - 9);

        // Partly before the origin.
        ASSERT_EQ(XPutImage(display, p, own, image, 0, 0, -2, -3, 4, 4), 1);
        // The target starts at (-2, -3), so two columns and three rows fall away and canvas (0, 0)
        // receives image pixel (2, 3). Only two pixels of row 0 are written.
        EXPECT_EQ(px(p, 0, 0), 0x10302u);
        EXPECT_EQ(px(p, 1, 0), 0x10303u);
        EXPECT_EQ(px(p, 2, 0), 0x777777u);
        EXPECT_EQ(px(p, 0, 1), 0x777777u);

        // Nothing to write is no failure, on either path.
        EXPECT_EQ(XPutImage(display, p, own, image, 0, 0, 0, 0, 0, 4), 1);
        EXPECT_EQ(XPutImage(display, p, own, image, 0, 0, 0, 0, 4, 0), 1);
    }
    // A missing drawable or a missing image is a failure and returns 0, unlike the empty sizes
    // above.
    EXPECT_EQ(XPutImage(display, 0, nullptr, image, 0, 0, 0, 0, 4, 4), 0);
    Pixmap p = make_canvas(4, 4);
    EXPECT_EQ(XPutImage(display, p, nullptr, nullptr, 0, 0, 0, 0, 4, 4), 0);
    XDestroyImage(image);
}

TEST_F(ImagesTest, ClippedPutWritesOnlyInsideTheClip) {
    XImage* image = numbered_image(8, 8);
    Pixmap p = make_canvas(8, 8);
    fill(p, 0x777777);
    GC own = XCreateGC(display, 1, 0, nullptr);
    XSetFunction(display, own, GXxor);  // ignored by image transfer
    XRectangle left_half{0, 0, 4, 8};
    XSetClipRectangles(display, own, 0, 0, &left_half, 1, Unsorted);
    ASSERT_EQ(XPutImage(display, p, own, image, 0, 0, 0, 0, 8, 8), 1);
    // Had the xor been applied, this pixel would be 0x10503 ^ 0x777777 = 0x767274.
    EXPECT_EQ(px(p, 3, 5), 0x10503u);
    EXPECT_EQ(px(p, 4, 5), 0x777777u);
    EXPECT_EQ(box_of(p, 0x777777).count, 32);
    XDestroyImage(image);
}

TEST_F(ImagesTest, OneBitImagesPutZerosAndOnes) {
    // Width 10: two bytes a row; pixels (0, 0), (9, 0) and (3, 1) set.
    char* bits = static_cast<char*>(std::calloc(4, 1));
    // A pad of 8 bits rounds 10 pixels up to 2 bytes, which matches the 4 zeroed bytes allocated
    // for two rows.
    XImage* image = XCreateImage(display, nullptr, 1, XYBitmap, 0, bits, 10, 2, 8, 0);
    EXPECT_EQ(image->bytes_per_line, 2);
    EXPECT_EQ(image->bits_per_pixel, 1);
    XPutPixel(image, 0, 0, 1);
    // Values wider than one bit still set a single bit: 0xFFFFFF here and 5 below touch no
    // neighbouring pixel.
    XPutPixel(image, 9, 0, 0xFFFFFF);
    XPutPixel(image, 3, 1, 5);
    XPutPixel(image, 4, 1, 1);
    XPutPixel(image, 4, 1, 0);  // cleared again
    // The lowest bit is the leftmost pixel: x = 9 is bit 1 of the second byte, and x = 3 in row 1
    // is bit 3 of the third. Had (4, 1) stayed set, that byte would be 0x18.
    EXPECT_EQ(static_cast<unsigned char>(bits[0]), 0x01);
    EXPECT_EQ(static_cast<unsigned char>(bits[1]), 0x02);
    EXPECT_EQ(static_cast<unsigned char>(bits[2]), 0x08);

    Pixmap p = make_canvas(10, 2);
    fill(p, 0x777777);
    // The red foreground must not show up: set bits arrive as the pixel value 1, not as the
    // context's colour.
    XSetForeground(display, gc, 0xFF0000);
    ASSERT_EQ(XPutImage(display, p, gc, image, 0, 0, 0, 0, 10, 2), 1);
    EXPECT_EQ(px(p, 0, 0), 1u);
    EXPECT_EQ(px(p, 9, 0), 1u);
    EXPECT_EQ(px(p, 3, 1), 1u);
    EXPECT_EQ(box_of(p, 1).count, 3);
    // Clear bits are written too, so the other 20 - 3 = 17 pixels turn from the marker to 0.
    EXPECT_EQ(box_of(p, 0).count, 17);
    XDestroyImage(image);
}

TEST_F(ImagesTest, CreateImageFillsTheRecord) {
    struct Case {
        unsigned depth;
        int bytes_per_line;
        int expected_bpl, expected_bpp;
    };
    // Ten one-bit pixels take 2 bytes and ten 32-bit pixels take 40; depth 24 also uses 32 bits a
    // pixel. A line length that is given, 64 or 4, is kept as it is.
    const Case cases[] = {
        {1, 0, 2, 1}, {24, 0, 40, 32}, {32, 0, 40, 32}, {32, 64, 64, 32}, {1, 4, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        XImage* image = XCreateImage(display, nullptr, c.depth, ZPixmap, 3, nullptr, 10, 5, 0,
                                     c.bytes_per_line);
        EXPECT_EQ(image->bytes_per_line, c.expected_bpl);
        EXPECT_EQ(image->bits_per_pixel, c.expected_bpp);
        // The pad was passed as 0 and is recorded as 32, though the 2-byte lines of depth 1 are
        // not widened to it.
        EXPECT_EQ(image->bitmap_pad, 32);
        EXPECT_EQ(image->xoffset, 3);
        EXPECT_EQ(image->depth, static_cast<int>(c.depth));
        EXPECT_EQ(image->red_mask, 0xFF0000u);
        EXPECT_EQ(image->blue_mask, 0x0000FFu);
        EXPECT_EQ(XGetPixel(image, 0, 0), 0u);  // no data
        EXPECT_EQ(XPutPixel(image, 0, 0, 1), 0);
        EXPECT_EQ(XDestroyImage(image), 1);
    }
    EXPECT_EQ(XDestroyImage(nullptr), 0);
}

TEST_F(ImagesTest, PixelsOfThirtyTwoBitImages) {
    XImage* image = numbered_image(3, 2);
    EXPECT_EQ(XPutPixel(image, 2, 1, 0xFF123456), 1);
    EXPECT_EQ(XGetPixel(image, 2, 1), 0x123456u);
    uint32_t word;
    // A row is 3 * 4 = 12 bytes, so pixel (2, 1) starts at byte 20.
    std::memcpy(&word, image->data + 1 * 12 + 2 * 4, 4);
    EXPECT_EQ(word, 0xFF123456u);  // stored unmasked
    // Column 3 must be refused by its range: taken as a plain offset, it would read pixel (0, 1),
    // which is 0x10100.
    EXPECT_EQ(XGetPixel(image, 3, 0), 0u);
    EXPECT_EQ(XGetPixel(image, -1, 0), 0u);
    EXPECT_EQ(XPutPixel(image, 0, 2, 1), 0);
    EXPECT_EQ(XGetPixel(nullptr, 0, 0), 0u);
    XDestroyImage(image);
}

TEST_F(ImagesTest, CopyAreaHonoursTheClipButNotTheFunction) {
    // Above Windows' smallest window size, so no message resizes the window.
    constexpr int kWidth = 200, kHeight = 100;
    Window w = make_window(kWidth, kHeight, 0x000000);
    Pixmap p = make_canvas(kWidth, kHeight);
    fill(p, 0x00FF00);
    fill(w, 0x0000FF);
    GC own = XCreateGC(display, 1, 0, nullptr);
    XSetFunction(display, own, GXxor);
    XRectangle left_half{0, 0, kWidth / 2, kHeight};
    XSetClipRectangles(display, own, 0, 0, &left_half, 1, Unsorted);
    ASSERT_EQ(XCopyArea(display, p, w, own, 0, 0, kWidth, kHeight, 0, 0), 1);
    const PixelBox copied = box_of(w, 0x00FF00);  // a plain copy, not 0x00FFFF
    EXPECT_EQ(copied.count, kWidth * kHeight / 2);
    EXPECT_EQ(copied.left, 0);
    EXPECT_EQ(copied.right, kWidth / 2 - 1);
    EXPECT_EQ(box_of(w, 0x0000FF).count, kWidth * kHeight / 2);

    // Window to pixmap with the default context, with an offset.
    paint_pattern(w);
    ASSERT_EQ(XCopyArea(display, w, p, nullptr, 2, 3, 5, 5, 10, 1), 1);
    // Source (2, 3) lands on (10, 1), so the last pixel copied, (6, 7), lands on (14, 5) and
    // column 15 keeps its green.
    EXPECT_EQ(px(p, 10, 1), pattern(2, 3) & 0xFFFFFF);
    EXPECT_EQ(px(p, 14, 5), pattern(6, 7) & 0xFFFFFF);
    EXPECT_EQ(px(p, 15, 5), 0x00FF00u);

    // Within one drawable.
    ASSERT_EQ(XCopyArea(display, p, p, nullptr, 10, 1, 5, 5, 30, 40), 1);
    // This pixel has been copied twice, from the window to (10, 1) and from there to (30, 40), and
    // still carries the value of (2, 3).
    EXPECT_EQ(px(p, 30, 40), pattern(2, 3) & 0xFFFFFF);

    // An unknown source and an unknown destination are both reported with 0.
    EXPECT_EQ(XCopyArea(display, 0, p, nullptr, 0, 0, 1, 1, 0, 0), 0);
    EXPECT_EQ(XCopyArea(display, p, 77, nullptr, 0, 0, 1, 1, 0, 0), 0);
}

TEST_F(ImagesTest, FreedPixmapsKeepTheirIdsAndDrawNothing) {
    Pixmap p = XCreatePixmap(display, 1, 6, 4, 8);
    ASSERT_NE(p, 0u);
    unsigned width = 0, height = 0, depth = 0;
    XGetGeometry(display, p, nullptr, nullptr, nullptr, &width, &height, nullptr, &depth);
    EXPECT_EQ(width, 6u);
    EXPECT_EQ(height, 4u);
    EXPECT_EQ(depth, 8u);
    EXPECT_EQ(box_of(p, 0).count, 24);  // black

    EXPECT_EQ(XFreePixmap(display, p), 1);
    // Freeing twice succeeds because the id still has a record, only without a picture.
    EXPECT_EQ(XFreePixmap(display, p), 1);
    EXPECT_EQ(XFillRectangle(display, p, nullptr, 0, 0, 2, 2), 0);
    EXPECT_EQ(XGetImage(display, p, 0, 0, 1, 1, AllPlanes, ZPixmap), nullptr);
    // The geometry call also succeeds on a freed pixmap and overwrites the earlier 6 x 4 with
    // zeros.
    EXPECT_EQ(XGetGeometry(display, p, nullptr, nullptr, nullptr, &width, &height, nullptr, &depth),
              1);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
    // An id is a position in the list of drawables plus one, so a freed entry has to keep its
    // place or later ids would shift.
    EXPECT_EQ(XCreatePixmap(display, 1, 2, 2, 32), p + 1);  // never reused

    Window w = make_window(4, 4);
    EXPECT_EQ(XFreePixmap(display, w), 0);
    EXPECT_EQ(XFreePixmap(display, 1), 0);  // the root
    EXPECT_EQ(XFreePixmap(display, 500), 0);
    // The refused XFreePixmap has left the window intact, so drawing into it still works.
    EXPECT_EQ(XFillRectangle(display, w, nullptr, 0, 0, 2, 2), 1);
    EXPECT_EQ(XCreatePixmap(display, 1, 0, 5, 32), 0u);
}

}  // namespace
