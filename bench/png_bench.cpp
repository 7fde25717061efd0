// Time and size of the PNG writer for window-sized images (960 × 680 RGB):
// noise, which does not compress, and a flat picture with a few bands, as a
// window mostly is. Prints the median and the fastest of many runs in
// milliseconds, and the file's size.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "mosskit/runtime/png.hpp"

namespace {

constexpr int kWidth = 960, kHeight = 680;  // pixels

std::vector<std::uint8_t> noise() {
    std::mt19937 gen(1);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (auto& b : rgb) b = static_cast<std::uint8_t>(gen());
    return rgb;
}

std::vector<std::uint8_t> banded() {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3, 0xF4);
    for (int y = 0; y < kHeight; y += 40)
        for (int x = 0; x < kWidth; ++x) rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3] = 0x20;
    return rgb;
}

bool measure(const char* name, const std::vector<std::uint8_t>& rgb, int runs) {
    const std::string path = (std::filesystem::temp_directory_path() / "mk_png_bench.png").string();
    std::vector<double> ms;
    std::string error;
    for (int i = 0; i <= runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!mk_write_png_rgb(path, kWidth, kHeight, rgb, error)) {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return false;
        }
        const double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (i > 0) ms.push_back(t);  // the first run only warms the caches
    }
    const auto bytes = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    std::sort(ms.begin(), ms.end());
    std::printf("  %-8s %10.2f %10.2f %12ju\n", name, ms[ms.size() / 2], ms.front(), static_cast<std::uintmax_t>(bytes));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    std::printf("png writer, %dx%d RGB, %d runs\n", kWidth, kHeight, runs);
    std::printf("  %-8s %10s %10s %12s\n", "image", "median ms", "fastest ms", "file bytes");
    return measure("noise", noise(), runs) && measure("banded", banded(), runs) ? 0 : 1;
}
