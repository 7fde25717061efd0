// Throughput of the PNG writer for a window-sized image (960 × 680 RGB):
// prints the median and the fastest of many runs, in milliseconds and MB/s.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "mosskit/runtime/png.hpp"

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    const int width = 960, height = 680;
    std::mt19937 gen(1);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (auto& b : rgb) b = static_cast<std::uint8_t>(gen());
    const std::string path = (std::filesystem::temp_directory_path() / "mk_png_bench.png").string();

    std::vector<double> ms;
    std::string error;
    for (int i = 0; i <= runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!mk_write_png_rgb(path, width, height, rgb, error)) {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return 1;
        }
        const double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (i > 0) ms.push_back(t);  // the first run only warms the caches
    }
    const double file_mb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2], best = ms.front();
    std::printf("png writer, %dx%d RGB, %d runs, file %.3f MB\n", width, height, runs, file_mb);
    std::printf("  %-8s %10s %10s\n", "", "ms", "MB/s");
    std::printf("  %-8s %10.2f %10.1f\n", "median", median, file_mb / (median / 1000.0));
    std::printf("  %-8s %10.2f %10.1f\n", "fastest", best, file_mb / (best / 1000.0));
    return 0;
}
