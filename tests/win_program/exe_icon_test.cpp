// voltrace.exe carries its icon as resource 1, drawn from the same art as the
// window icon, at the sizes Explorer and the task bar ask for.
#include <gtest/gtest.h>

#include "app/icon_art.hpp"
#include "tests/support/icon_bits.hpp"

namespace {

TEST(ExeIcon, ResourceOneIsTheArtAtEverySize) {
    HMODULE exe = LoadLibraryExW(L"" MK_VOLTRACE_EXE, nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(exe, nullptr) << "cannot open " << MK_VOLTRACE_EXE;
    for (int size : {16, 32, 48, 128}) {
        auto icon = static_cast<HICON>(LoadImageW(exe, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr) << size << " px";
        mktest::IconBits bits = mktest::icon_bits(icon);
        DestroyIcon(icon);
        ASSERT_EQ(bits.width, size);
        ASSERT_EQ(bits.height, size);
        EXPECT_EQ(bits.pixels, icon_pixels(size)) << size << " px";
    }
    FreeLibrary(exe);
}

} // namespace
