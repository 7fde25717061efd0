// What the voltrace benchmarks share: the application's window, set up as
// main does it (on a private Xvfb on Linux, on the display layer's own
// screen on Windows), and a median.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/marks.hpp"
#include "mosskit/draw/style.hpp"
#include "mosskit/runtime/theme.hpp"
#include "x11_win32/mkx.h"

// One connection for the whole run (and on Linux one private Xvfb): the
// framework's caches are keyed by connection, so every window of a run shares it.
Display* bench_display();

class BenchApp {
public:
    // A new main window on bench_display(); theme: null for the unthemed
    // look. The first Expose is answered, so the retained scene is kept from
    // the start as in the running program. font: the styles' font, the
    // program's own unless a benchmark compares another.
    explicit BenchApp(const MkTheme* theme, const char* font = nullptr);
    ~BenchApp();
    BenchApp(const BenchApp&) = delete;
    BenchApp& operator=(const BenchApp&) = delete;

    bool ok() const { return ok_; }
    Atom wm_delete() const { return wm_delete_; }

    // Readings of a varying trace for each of gpus GPUs, one a second,
    // shown in the widgets.
    void fill_samples(int readings = 120, int gpus = 1);

private:
    SStyle_Manager styles_;
    Atom wm_delete_ = 0;
    bool ok_ = false;
};

// Made-up power traces: a fast wave whose every few minutes span the whole
// range, and a working day of loads lasting minutes with a few watts of noise.
enum class Trace { wave, workday };

// The views' history filled as snapshots fill it: readings of ticks
// first.., for gpus GPUs; from tick 0 the history begins anew. Returns the
// widgets the snapshots changed.
Marks fill_history(int readings, int gpus, int first = 0, Trace trace = Trace::wave);

const MkTheme* bench_theme(const char* id);

// Waits until a frame drawn by draw_all is on the screen: a round trip to the
// server on Linux. On Windows draw_all's flush has already presented it
// before returning, and XSync would present the window a second time.
void finish_frame();

double median(std::vector<double> v);

// Milliseconds on a steady clock.
double now_ms();

// Median milliseconds of n runs of step, each followed by a round trip to
// the display, so the server's drawing is counted.
double median_ms_of(int n, const std::function<void()>& step);
