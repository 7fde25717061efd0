// voltrace.exe under Wine: a --screenshot run of the real program, read back
// from its PNG, with and without a theme.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/layout.hpp"
#include "tests/app/app_fixture.hpp"
#include "tests/support/png_read.hpp"

namespace {

// The program's path as cmd.exe takes it: Wine shows the Unix root as Z:.
std::string program_path() {
    std::string path = std::string("Z:") + VOLTRACE_BIN;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

struct Screenshot {
    mktest::PngFile png;
    std::uint32_t at(int x, int y) const {
        std::size_t i = (static_cast<std::size_t>(y) * png.width + x) * 3;
        return (png.rgb[i] << 16) | (png.rgb[i + 1] << 8) | png.rgb[i + 2];
    }
    int count(std::uint32_t colour, int x, int y, int w, int h) const {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) n += at(i, j) == colour;
        return n;
    }
    int count(std::uint32_t colour, const WidgetRect& r) const { return count(colour, r.x, r.y, r.width, r.height); }
};

// The widgets' places in the default window, from the program's layout.
const WindowLayout kPlaces = window_layout(960, 680);

Screenshot run_screenshot(const apptest::ScratchDir& dir, const std::string& options) {
    std::string png = (dir.path() / "shot.png").string();
    std::string command = "\"" + program_path() + "\" " + options + " --quiet --screenshot \"" + png + "\"";
    // cmd.exe /c drops the first and the last quote of its line: wrap once more.
    int status = std::system(("\"" + command + "\"").c_str());
    EXPECT_EQ(status, 0) << command;
    return Screenshot{mktest::read_png(png)};
}

TEST(WindowsProgram, UnthemedWindowIsWhiteWithGreyButtons) {
    apptest::ScratchDir dir;
    Screenshot s = run_screenshot(dir, "");
    ASSERT_EQ(s.png.problem, "");
    ASSERT_EQ(s.png.width, 960u);
    ASSERT_EQ(s.png.height, 680u);
    EXPECT_EQ(s.at(5, 5), 0xFFFFFFu);
    EXPECT_EQ(s.at(kPlaces.refresh.x + 60, kPlaces.refresh.y + 5), 0xE1E1E1u);  // the "default" style's face
    EXPECT_GT(s.count(0x141414, kPlaces.status), 20);  // status text in (20,20,20)
}

TEST(WindowsProgram, NordThemePaintsItsColoursAndNoWhite) {
    apptest::ScratchDir dir;
    Screenshot s = run_screenshot(dir, "--theme nord");
    ASSERT_EQ(s.png.problem, "");
    ASSERT_EQ(s.png.width, 960u);
    EXPECT_EQ(s.at(5, 5), 0x2E3440u);
    EXPECT_EQ(s.at(955, 675), 0x2E3440u);
    EXPECT_GT(s.count(0xECEFF4, kPlaces.status), 20);
    EXPECT_EQ(s.count(0xFFFFFF, 0, 0, 960, 680), 0);
}

}  // namespace
