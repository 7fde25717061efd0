// Exec to the first complete frame: voltrace (each binary given, unthemed and
// in a theme) beside xosview, taking turns on one private Xvfb over the same
// GPU fixture (a private /sys/class: needs root). The X server's damage
// reports on the root window tell when a program draws; its first complete
// frame is the last drawing before it rests for the quiet gap (both rest
// about a second between updates, xosview set to one update a second).
//   first_frame_bench [RUNS [THEME]] [label=voltrace-binary ...]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <sys/select.h>
#include <vector>

#include "bench/desktop_run.hpp"
#include "tests/support/xvfb.hpp"
#include "x11_win32/mkx.h"

namespace {

constexpr double kQuietMs = 250;  // drawing rests this long: the frame is complete

// The DAMAGE extension, loaded at run time (libXdamage.so.1 from libxdamage1).
struct Damage {
    bool load(Display* d) {
        void* lib = dlopen("libXdamage.so.1", RTLD_NOW);
        if (!lib) return false;
        auto query = reinterpret_cast<Bool (*)(Display*, int*, int*)>(dlsym(lib, "XDamageQueryExtension"));
        auto create = reinterpret_cast<XID (*)(Display*, Drawable, int)>(dlsym(lib, "XDamageCreate"));
        int error_base = 0;
        if (!query || !create || !query(d, &event_base, &error_base)) return false;
        const int report_raw_rectangles = 0;
        create(d, MKXRootWindow(d, MKXDefaultScreen(d)), report_raw_rectangles);
        XSync(d, False);
        return true;
    }
    int event_base = 0;  // + 0: DamageNotify
};

// Reads events until none came for quiet_ms (or until until_ms on the steady
// clock passes); returns the time of the last damage report, 0 for none.
double last_damage(Display* d, const Damage& damage, double quiet_ms, double until_ms) {
    double last = 0;
    for (;;) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == damage.event_base) last = bench::steady_ms();
        }
        double now = bench::steady_ms();
        double wait = last > 0 ? last + quiet_ms - now : until_ms - now;
        if (wait <= 0 || now >= until_ms) return last;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(d), &fds);
        timeval tv{static_cast<time_t>(wait / 1000), static_cast<suseconds_t>(static_cast<long>(wait * 1000) % 1000000)};
        if (select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &tv) == 0 && last > 0) return last;
    }
}

struct Contender {
    bench::Program program;
    std::vector<double> ms;
};

std::vector<std::string> xosview_argv() {
    std::vector<std::string> argv{"xosview"};
    for (const char* meter : {"load", "cpu", "mem", "swap", "page", "gfx", "net", "serial", "int", "irqrate",
                              "lmstemp", "acpitemp", "coretemp", "battery", "wireless", "disk", "RAID"}) {
        argv.push_back("-xrm");
        argv.push_back(std::string("xosview*") + meter + "Priority: 10");
    }
    return argv;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    std::string theme = argc > 2 ? argv[2] : "nord";
    std::vector<bench::Program> voltraces;
    if (!bench::voltrace_programs(argc, argv, 3, voltraces)) return 1;
    std::vector<Contender> all;
    all.push_back({{"xosview", xosview_argv()}, {}});
    for (bench::Program p : voltraces) {
        all.push_back({{p.label + " unthemed", p.argv}, {}});
        p.argv.insert(p.argv.end(), {"--theme", theme});
        all.push_back({{p.label + " " + theme, p.argv}, {}});
    }
    mktest::PrivateXvfb xvfb(24, 1280, 1024);
    Display* d = xvfb.ok() ? XOpenDisplay(xvfb.name().c_str()) : nullptr;
    Damage damage;
    if (!d || !damage.load(d)) {
        std::printf("no private Xvfb with the DAMAGE extension\n");
        return 1;
    }
    for (int r = 0; r < runs; ++r) {
        for (Contender& c : all) {
            last_damage(d, damage, kQuietMs, bench::steady_ms() + 2000);  // the last program's window gone
            bench::DesktopRun run(c.program.argv, xvfb.name(), bench::gpu_cards_setup(1));
            if (!run.wait_exec(10)) {
                std::printf("%s: did not start\n", c.program.label.c_str());
                continue;
            }
            double frame = last_damage(d, damage, kQuietMs, run.exec_ms() + 10000);
            if (frame > 0)
                c.ms.push_back(frame - run.exec_ms());
            else
                std::printf("%s: drew nothing\n", c.program.label.c_str());
        }
    }
    const double yardstick = bench::median_of(all[0].ms);
    std::printf("exec to the first complete frame, %d runs each, medians (ms)\n", runs);
    std::printf("%-28s %10s %10s %10s %10s\n", "program", "median", "fastest", "slowest", "/xosview");
    for (const Contender& c : all) {
        if (c.ms.empty()) continue;
        auto [lo, hi] = std::minmax_element(c.ms.begin(), c.ms.end());
        double m = bench::median_of(c.ms);
        std::printf("%-28s %10.1f %10.1f %10.1f %10.2f\n", c.program.label.c_str(), m, *lo, *hi,
                    yardstick > 0 ? m / yardstick : 0.0);
    }
    XCloseDisplay(d);
    return 0;
}
