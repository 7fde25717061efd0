// Window icons from _NET_WM_ICON-style lists: which size becomes the caption
// and which the small icon, the pixels they carry, and lists that are refused.
#include <gtest/gtest.h> // before the Xlib declarations, whose macros it would trip on

#include <vector>

#include "tests/support/icon_bits.hpp"
#include "tests/x11_win32/layer_fixture.hpp"

namespace {

// Appends one size x size image of one colour whose top-left pixel is clear.
void add_image(std::vector<unsigned long>& list, unsigned long size, unsigned long argb) {
    // Width and height come before the pixels, so a 16 x 16 image takes 2 + 256 = 258 entries.
    list.push_back(size);
    list.push_back(size);
    for (unsigned long i = 0; i < size * size; ++i) list.push_back(i == 0 ? 0x00000000ul : argb);
}

class IconsTest : public LayerTest {
protected:
    static HICON icon_of(Window w, WPARAM which) {
        return reinterpret_cast<HICON>(SendMessageW(hwnd_of(w), WM_GETICON, which, 0));
    }
};

TEST_F(IconsTest, TheSizesNearestTheSystemsBecomeTheBigAndSmallIcons) {
    const int big = GetSystemMetrics(SM_CXICON), small = GetSystemMetrics(SM_CXSMICON);
    // The list below is built for icon sizes 32 and 16; under other system metrics the
    // expectations would not apply, so the test stops here.
    ASSERT_EQ(big, 32);
    ASSERT_EQ(small, 16);
    std::vector<unsigned long> list;
    add_image(list, 8, 0xFF0000FF);
    add_image(list, 16, 0xFF112233);
    add_image(list, 48, 0xFF778899); // larger than both: chosen by neither
    // The match for the big icon stands last, after a larger image, so taking the first or the
    // largest image would fail.
    add_image(list, 32, 0xFF445566);
    Window w = make_window();
    MKXSetWindowIcon(display, w, list.data(), static_cast<int>(list.size()));

    struct Case {
        WPARAM which;
        int size;
        uint32_t colour;
    };
    for (Case c : {Case{ICON_BIG, 32, 0xFF445566u}, Case{ICON_SMALL, 16, 0xFF112233u}}) {
        mktest::IconBits bits = mktest::icon_bits(icon_of(w, c.which));
        ASSERT_EQ(bits.width, c.size);
        ASSERT_EQ(bits.height, c.size);
        EXPECT_EQ(bits.pixels[0] >> 24, 0u) << "the clear pixel keeps its alpha";
        // Index 512 + 3 is row 16, column 3 of the 32-pixel icon, and 128 + 3 is row 8, column 3
        // of the 16-pixel one, both away from the clear pixel.
        EXPECT_EQ(bits.pixels[c.size * c.size / 2 + 3], c.colour);
    }
}

// Both images are smaller than 16 and 32, so the 12-pixel one has to serve for both icons, and it
// keeps its own size.
TEST_F(IconsTest, WithoutAFittingSizeTheLargestServes) {
    std::vector<unsigned long> list;
    add_image(list, 8, 0xFF0000FF);
    add_image(list, 12, 0xFF00FF00);
    Window w = make_window();
    MKXSetWindowIcon(display, w, list.data(), static_cast<int>(list.size()));
    EXPECT_EQ(mktest::icon_bits(icon_of(w, ICON_BIG)).width, 12);
    EXPECT_EQ(mktest::icon_bits(icon_of(w, ICON_SMALL)).width, 12);
}

TEST_F(IconsTest, ABrokenListSetsNoIconAndASecondListReplacesTheFirst) {
    std::vector<unsigned long> list;
    add_image(list, 16, 0xFF112233);
    Window w = make_window();
    struct Case {
        const char* what;
        std::vector<unsigned long> values;
    };
    // The first list holds 257 of its 258 entries; the second has all of its 2 x 1 pixels and so
    // fails on shape alone.
    const Case broken[] = {
        {"cut short", std::vector<unsigned long>(list.begin(), list.end() - 1)},
        {"not square", {2, 1, 0xFF000000, 0xFF000000}},
        {"empty", {}},
        {"zero size", {0, 0}},
    };
    for (const Case& c : broken) {
        MKXSetWindowIcon(display, w, c.values.data(), static_cast<int>(c.values.size()));
        // The window has had no icon so far, so a null handle shows that the refused list set
        // nothing; the good list must come after this loop.
        EXPECT_EQ(icon_of(w, ICON_BIG), nullptr) << c.what;
    }
    MKXSetWindowIcon(display, w, list.data(), static_cast<int>(list.size()));
    ASSERT_NE(icon_of(w, ICON_BIG), nullptr);
    std::vector<unsigned long> other;
    add_image(other, 16, 0xFF998877);
    MKXSetWindowIcon(display, w, other.data(), static_cast<int>(other.size()));
    // Index 100 is row 6, column 4 of the 16-pixel icon.
    EXPECT_EQ(mktest::icon_bits(icon_of(w, ICON_SMALL)).pixels[100], 0xFF998877u);
    // Unknown windows are left alone.
    MKXSetWindowIcon(display, 999, list.data(), static_cast<int>(list.size()));
}

} // namespace
