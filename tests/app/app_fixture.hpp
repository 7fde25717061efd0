// Shared helpers of the voltrace application tests: a scratch directory for
// fixture trees, a fake nvidia-smi on PATH, a reset of the app's state and
// the widgets without a display.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace apptest {

// A fresh directory under the system temp dir, removed by the destructor.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // The path with "/" separators, as the application joins paths.
    std::string generic() const { return path_.generic_string(); }

private:
    std::filesystem::path path_;
};

// Writes text to path, creating parent directories.
void write_file(const std::filesystem::path& path, const std::string& text);

// Puts a directory first on PATH whose nvidia-smi (a shell script, or a batch
// file on Windows) prints the file "nv_out" of that directory, or nothing when
// it is missing; restores PATH at the end.
class FakeNvidiaSmi {
public:
    explicit FakeNvidiaSmi(const std::filesystem::path& dir);
    ~FakeNvidiaSmi();
    FakeNvidiaSmi(const FakeNvidiaSmi&) = delete;
    FakeNvidiaSmi& operator=(const FakeNvidiaSmi&) = delete;
    // What the next runs print; remove() makes them print nothing.
    void print(const std::string& text);
    void remove();

private:
    std::filesystem::path dir_;
    std::string old_path_;
};

// What f() prints on standard output.
template <typename F>
std::string stdout_of(F f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

// Empties the sampling state and forgets the widgets and the display.
void reset_app_state();

// The eight widgets at the window's places, without a display: enough for
// everything but drawing (draw_all does nothing without g_display).
void create_offscreen_widgets();

}  // namespace apptest
