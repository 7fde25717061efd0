// The real voltrace binary on a private Xvfb, with nvidia-smi replaced by a
// script on PATH: the window, the console lines, clicks and keys through
// xdotool, the close protocol, and a hwmon source under a private /sys/class.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <csignal>
#include <sys/stat.h>

#include "app/layout.hpp"
#include "app/window_title.hpp"
#include "mosskit/widgets/list_view.hpp"
#include "tests/app/app_fixture.hpp"
#include "tests/app/app_window.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/find_window.hpp"
#include "tests/support/pixels.hpp"
#include "tests/support/png_read.hpp"
#include "tests/support/x_session.hpp"
#include "x11_win32/mkx.h"

namespace {

using apptest::process_alive;
using mktest::ChildProcess;
using mktest::Pixels;

constexpr unsigned long kWhite = 0xFFFFFF;
constexpr unsigned long kWattsLine = 0xC8781E;  // the "watts" series, (200,120,30)
constexpr unsigned long kSelection = 0xB4CDF0;  // list selection without a theme

// The widgets' places in the default 960 x 680 window, from the layout the
// program lays its window out with.
const WindowLayout kPlaces = window_layout(960, 680);

std::vector<std::uint32_t> area_of(const Pixels& p, const WidgetRect& r) {
    return p.area(r.x, r.y, r.right(), r.bottom());
}
int count_in(const Pixels& p, std::uint32_t pixel, const WidgetRect& r) {
    return p.count(pixel, r.x, r.y, r.right(), r.bottom());
}
// The middle of the list's report row shown at place i, window pixels.
int list_row_y(int i) {
    const WidgetRect& t = kPlaces.table;
    const TListView list(nullptr, 0, 0, nullptr, nullptr, t.x, t.y, t.width, t.height);
    return list.report_row_top(i) + list.row_h / 2;
}

class EndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        session_ = new mktest::XSession(24, 1280, 1024);
        display_ = session_->display();
        session_->export_display();  // for xdotool
    }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
        display_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(display_, nullptr) << "no private Xvfb";
        nv_.print("50.0\n");
    }

    std::unique_ptr<ChildProcess> start(std::vector<std::string> args = {},
                                        std::vector<std::string> env = {}) {
        args.insert(args.begin(), VOLTRACE_BIN);
        env.insert(env.begin(), {"DISPLAY=" + session_->name(), "MOSSKIT_THEME", "MOSSKIT_RENDER_MODE"});
        return std::make_unique<ChildProcess>(args, env);
    }

    // The top-level window by its title, once it is viewable.
    Window find_window() { return mktest::find_window(display_, kWindowTitle); }
    // The window once its drawing has settled.
    Pixels shot(Window w) { return mktest::read_settled(display_, w); }
    // Waits for n more reading lines than the output holds now (each up to
    // the safety net of 10 s): whatever seconds they carry, so a tick a slow
    // reading left out changes nothing.
    static bool next_readings(ChildProcess& app, int n) {
        for (int i = 0; i < n; ++i)
            if (!app.wait_for_output("W |", 10, app.out().size())) return false;
        return true;
    }

    // xdotool with window coordinates turned into screen coordinates (the
    // window sits at (20, 20) inside a 1-pixel border).
    static void click_at(int x, int y) {
        std::string cmd = "xdotool mousemove --sync " + std::to_string(21 + x) + " " +
                          std::to_string(21 + y) + " click 1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    static void click_on(const WidgetRect& r) { click_at(r.x + r.width / 2, r.y + r.height / 2); }
    // The program's own clock, for what must not happen for a while: run
    // with --logging LOG --interval 0.2 its service thread writes five rows a
    // second. Waits, reading its output, until it has run `seconds` more;
    // false after a safety net of 30 s.
    static bool program_runs_for(ChildProcess& app, const std::string& log, double seconds) {
        auto rows = [&log] {
            std::ifstream in(log);
            return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
        };
        const long want = rows() + static_cast<long>(seconds * 5);
        for (int i = 0; i < 600 && rows() < want; ++i) app.pump(0.05);
        return rows() >= want;
    }
    static void key(const char* name) {
        ASSERT_EQ(std::system((std::string("xdotool key ") + name).c_str()), 0) << name;
    }

    void send_close(Window w, bool protocol_atom = true) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(
            protocol_atom ? XInternAtom(display_, "WM_DELETE_WINDOW", False)
                          : XInternAtom(display_, "WM_TAKE_FOCUS", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, w, False, NoEventMask, &e);
        XFlush(display_);
    }

    // Closes voltrace's window; it must end with status 0 within `within` seconds.
    void close_expecting_exit(ChildProcess& app, double within = 5) {
        Window w = find_window();
        ASSERT_NE(w, 0u) << app.err();
        send_close(w);
        EXPECT_EQ(app.wait_exit(within), 0) << app.err();
    }

    static mktest::XSession* session_;
    static Display* display_;  // session_'s connection
    apptest::ScratchDir bin_;
    apptest::FakeNvidiaSmi nv_{bin_.path()};
};

mktest::XSession* EndToEnd::session_ = nullptr;
Display* EndToEnd::display_ = nullptr;

TEST_F(EndToEnd, WindowReadingsOnTheClockAndTheCloseProtocol) {
    auto app = start({"--period", "0.2"});
    Window w = find_window();
    ASSERT_NE(w, 0u) << app->err();
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(display_, w, &attrs));
    EXPECT_EQ(attrs.x, 20);
    EXPECT_EQ(attrs.y, 20);
    EXPECT_EQ(attrs.width, 960);
    EXPECT_EQ(attrs.height, 680);

    ASSERT_TRUE(app->wait_for_output("voltrace: source: nvidia-smi\n    0.0s   50.0W |", 10)) << app->out();
    ASSERT_TRUE(next_readings(*app, 2)) << app->out();

    send_close(w, false);  // another protocol leaves the window open
    // The loop prints a snapshot's lines before it drains the events: the
    // second reading after the message comes from a turn after it was seen.
    ASSERT_TRUE(next_readings(*app, 2)) << app->out();
    EXPECT_EQ(app->wait_exit(0), -1);
    send_close(w);
    EXPECT_EQ(app->wait_exit(5), 0) << app->err();
    EXPECT_EQ(app->err(), "");
}

// The seconds of the console's reading lines ("  %5.1fs ..."), in order.
std::vector<double> reading_seconds(const std::string& out) {
    std::vector<double> seconds;
    for (std::size_t at = out.find("W |"); at != std::string::npos; at = out.find("W |", at + 1)) {
        std::size_t line = out.rfind('\n', at);
        seconds.push_back(std::atof(out.c_str() + (line == std::string::npos ? 0 : line + 1)));
    }
    return seconds;
}

// Readings come on the clock while the pointer moves over the graph: they
// keep coming during the motion, not only after it.
TEST_F(EndToEnd, ReadingsGoOnWhileThePointerMovesOverTheGraph) {
    auto app = start({"--period", "0.2"});
    ASSERT_NE(find_window(), 0u) << app->err();
    ASSERT_TRUE(app->wait_for_output("    0.0s   50.0W", 10)) << app->out();
    std::size_t before = reading_seconds(app->out()).size();
    int moves = 0;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         reading_seconds(app->out()).size() < before + 5 && std::chrono::steady_clock::now() < end; ++moves) {
        std::string cmd = "xdotool mousemove " + std::to_string(321 + moves % 400) + " " +
                          std::to_string(171 + moves % 60);
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        app->pump(0.02);
    }
    EXPECT_GE(reading_seconds(app->out()).size(), before + 5) << "after " << moves << " moves: " << app->out();
    close_expecting_exit(*app);
}

// --period 0.1: ten readings a second, their seconds with a decimal.
TEST_F(EndToEnd, ATenthOfASecondGivesTenReadingsASecond) {
    auto app = start({"--period", "0.1"});
    ASSERT_NE(find_window(), 0u) << app->err();
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         reading_seconds(app->out()).size() < 31 && std::chrono::steady_clock::now() < end;)
        app->pump(0.05);
    std::vector<double> seconds = reading_seconds(app->out());
    ASSERT_GE(seconds.size(), 31u) << app->out();
    EXPECT_NE(app->out().find("\n    0.0s   50.0W |"), std::string::npos) << app->out();
    // Steps of a tenth (a late tick, on a busy machine, takes the next a
    // tenth from then): their median is the period.
    std::vector<double> steps;
    for (std::size_t i = 1; i < seconds.size(); ++i) {
        EXPECT_GT(seconds[i], seconds[i - 1]);
        steps.push_back(seconds[i] - seconds[i - 1]);
    }
    std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() / 2), steps.end());
    EXPECT_NEAR(steps[steps.size() / 2], 0.1, 0.01);
    close_expecting_exit(*app);
}

TEST_F(EndToEnd, NoDisplayEndsWithStatusOne) {
    auto app = std::make_unique<ChildProcess>(std::vector<std::string>{VOLTRACE_BIN},
                                              std::vector<std::string>{"DISPLAY"});
    EXPECT_EQ(app->wait_exit(10), 1);
    EXPECT_EQ(app->err(), "voltrace: cannot open display\n");
    EXPECT_EQ(app->out(), "");
}

TEST_F(EndToEnd, GeometryOptionSizesTheWindow) {
    auto app = start({"--geometry", "800x600"});
    Window w = find_window();
    ASSERT_NE(w, 0u) << app->err();
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(display_, w, &attrs));
    EXPECT_EQ(attrs.width, 800);
    EXPECT_EQ(attrs.height, 600);
    EXPECT_EQ(attrs.x, 20);
}

TEST_F(EndToEnd, NordThemePaintsItsBackgroundAndForegroundAndNoWhite) {
    auto app = start({"--theme", "nord", "--period", "0.2"});
    Window w = find_window();
    ASSERT_NE(w, 0u) << app->err();
    ASSERT_TRUE(next_readings(*app, 2)) << app->out();
    Pixels s = shot(w);
    ASSERT_EQ(s.w, 960);
    EXPECT_EQ(s.at(5, 5), 0x2E3440u);      // nord background
    EXPECT_EQ(s.at(955, 675), 0x2E3440u);
    EXPECT_GT(count_in(s, 0xECEFF4u, kPlaces.status), 20);  // status text in nord foreground
    EXPECT_EQ(s.count(kWhite, 0, 0, s.w, s.h), 0);
}

TEST_F(EndToEnd, ButtonsAndKeysShowTheirEffects) {
    apptest::ScratchDir logs;
    const std::string log = (logs.path() / "run.csv").string();
    auto app = start({"--logging", log, "--interval", "0.2", "--period", "0.2"});
    Window w = find_window();
    ASSERT_NE(w, 0u) << app->err();
    ASSERT_TRUE(app->wait_for_output("    0.0s   50.0W", 10)) << app->out();
    ASSERT_TRUE(next_readings(*app, 1)) << app->out();
    const Pixels live = shot(w);
    // A steady 50 W draws a flat line (the legend's entry sits above the plot, over y 100).
    EXPECT_LE(live.rows_with(kWattsLine, 120, 100, 920, 260), 3);
    EXPECT_GT(live.rows_with(kWattsLine, 120, 100, 920, 260), 0);
    auto summary = [](const Pixels& p) { return area_of(p, kPlaces.summary); };
    auto graph = [](const Pixels& p) { return area_of(p, kPlaces.graph); };
    // Each step waits for its effect on the window, up to the kit's bound.
    auto until = [&](const std::function<bool(const Pixels&)>& done) {
        return mktest::read_until(display_, w, done);
    };

    click_on(kPlaces.stop);
    ASSERT_TRUE(app->wait_for_output("voltrace: stopped after ", 5)) << app->out();
    std::size_t stopped_at = app->out().size();
    ASSERT_TRUE(program_runs_for(*app, log, 1));  // five periods
    EXPECT_EQ(app->out().size(), stopped_at) << app->out();
    EXPECT_NE(summary(until([&](const Pixels& p) { return summary(p) != summary(live); })), summary(live));

    click_on(kPlaces.mock);
    ASSERT_TRUE(app->wait_for_output("voltrace (mock trace, W)\n", 5)) << app->out();
    ASSERT_TRUE(app->wait_for_output("     11s   86.1W |", 5)) << app->out();
    auto many_rows = [](const Pixels& p) { return !p.empty() && p.rows_with(kWattsLine, 120, 80, 920, 260) > 40; };
    EXPECT_TRUE(many_rows(until(many_rows)));

    // Keys on the focused graph: zoom in changes the plot, "r" restores it.
    // The click is taken once the graph shows its focus ring.
    const Pixels unfocused = shot(w);
    click_on(kPlaces.graph);
    EXPECT_NE(graph(until([&](const Pixels& p) { return graph(p) != graph(unfocused); })), graph(unfocused))
        << "the clicked graph shows no focus";
    const Pixels graph_before = shot(w);
    key("plus");
    EXPECT_NE(graph(until([&](const Pixels& p) { return graph(p) != graph(graph_before); })),
              graph(graph_before));
    key("r");
    EXPECT_EQ(graph(until([&](const Pixels& p) { return graph(p) == graph(graph_before); })),
              graph(graph_before));

    // Keys on the focused list: Down moves the selection to the second row.
    const int x = kPlaces.table.x + 50, first = list_row_y(0), second = list_row_y(1);
    click_at(x, first);
    const Pixels row0 = until([&](const Pixels& p) { return !p.empty() && p.at(x, first) == kSelection; });
    EXPECT_EQ(row0.at(x, first), kSelection);
    EXPECT_NE(row0.at(x, second), kSelection);
    key("Down");
    const Pixels row1 = until([&](const Pixels& p) { return !p.empty() && p.at(x, second) == kSelection; });
    EXPECT_NE(row1.at(x, first), kSelection);
    EXPECT_EQ(row1.at(x, second), kSelection);

    std::size_t before_refresh = app->out().size();
    click_on(kPlaces.refresh);
    EXPECT_TRUE(app->wait_for_output("voltrace: source: nvidia-smi\n    0.0s   50.0W", 5, before_refresh))
        << app->out();
    ASSERT_TRUE(next_readings(*app, 1)) << app->out();
    auto flat = [](const Pixels& p) {
        const int rows = p.empty() ? 0 : p.rows_with(kWattsLine, 120, 100, 920, 260);
        return rows > 0 && rows <= 3;
    };
    EXPECT_TRUE(flat(until(flat)));
}

TEST_F(EndToEnd, LoggingWritesSampleRowsAndTheShutdownRowOnClose) {
    apptest::ScratchDir logs;
    std::string csv = (logs.path() / "sub" / "power.csv").string();
    auto app = start({"--logging", csv, "--interval", "0.5"});
    Window w = find_window();
    ASSERT_NE(w, 0u) << app->err();
    // Header and two samples on disk before the close.
    auto lines = [&csv] {
        std::ifstream f(csv);
        int n = 0;
        for (std::string l; std::getline(f, l);) ++n;
        return n;
    };
    for (int i = 0; i < 100 && lines() < 3; ++i) app->pump(0.05);
    send_close(w);
    ASSERT_EQ(app->wait_exit(5), 0) << app->err();
    std::ifstream in(csv);
    std::string header, line, last;
    std::getline(in, header);
    EXPECT_EQ(header, "timestamp,app,event,max_temp_millic,battery_percent,gpu_watts,all_gpus_watts,gpu_energy_wh");
    int samples = 0;
    while (std::getline(in, line)) {
        samples += line.find(",voltrace,sample,") != std::string::npos;
        last = line;
    }
    EXPECT_GE(samples, 2);
    EXPECT_NE(last.find(",voltrace,shutdown,,,,,"), std::string::npos) << last;
}

// The log records power: the primary's reading, all GPUs' together and the
// primary's energy; rows under a second apart carry milliseconds.
TEST_F(EndToEnd, TheLogRecordsPower) {
    nv_.print("50.0\n30.5\n");
    apptest::ScratchDir logs;
    std::string csv = (logs.path() / "power.csv").string();
    auto app = start({"--logging", csv, "--interval", "0.3", "--period", "0.1"});
    ASSERT_NE(find_window(), 0u) << app->err();
    auto rows_with_power = [&csv] {
        std::ifstream f(csv);
        int n = 0;
        for (std::string l; std::getline(f, l);) n += l.find(",50.0,80.5,") != std::string::npos;
        return n;
    };
    for (int i = 0; i < 400 && rows_with_power() < 3; ++i) app->pump(0.05);
    close_expecting_exit(*app);
    std::ifstream in(csv);
    std::string line;
    std::getline(in, line);
    const std::regex row(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z,voltrace,sample,\d*,-?\d*,50\.0,80\.5,\d+\.\d{3})");
    int rows = 0;
    double last_wh = -1;
    while (std::getline(in, line)) {
        if (line.find(",50.0,80.5,") == std::string::npos) continue;
        EXPECT_TRUE(std::regex_match(line, row)) << line;
        double wh = std::atof(line.c_str() + line.rfind(',') + 1);
        EXPECT_GE(wh, last_wh) << line;  // energy never goes down
        last_wh = wh;
        ++rows;
    }
    EXPECT_GE(rows, 3);
}

// SIGINT ends the run as Stop does, with no log to write: its summary and
// energy line on the console, status 0.
TEST_F(EndToEnd, SigintWithoutLoggingEndsAsStopDoes) {
    auto app = start({"--period", "0.2"});
    ASSERT_NE(find_window(), 0u) << app->err();
    ASSERT_TRUE(app->wait_for_output("    0.2s   50.0W", 10)) << app->out();
    kill(app->pid(), SIGINT);
    EXPECT_EQ(app->wait_exit(10), 0) << app->err();
    EXPECT_NE(app->out().find("\nvoltrace: stopped after "), std::string::npos) << app->out();
    EXPECT_NE(app->out().find(" samples; watts min 50.0, max 50.0, last 50.0 W\nvoltrace: energy "),
              std::string::npos)
        << app->out();
}

TEST_F(EndToEnd, ScreenshotEndsTheProgramWithTheWindowInAPng) {
    apptest::ScratchDir shots;
    std::string png = (shots.path() / "shot.png").string();
    auto app = start({"--screenshot", png});
    EXPECT_EQ(app->wait_exit(15), 0) << app->err();
    EXPECT_EQ(app->err(), "screenshot written to " + png + "\n");
    std::ifstream in(png, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

// The status label's text pixels: dark on the white window without a theme.
int status_text_pixels(const Pixels& s) {
    int n = 0;
    for (int y = 40; y < 66; ++y)
        for (int x = 20; x < 940; ++x) n += (s.at(x, y) & 0xFF) < 0x60;
    return n;
}

TEST_F(EndToEnd, NvmlStandInIsPreferredAndNvidiaSmiNeverRun) {
    std::string lib = VOLTRACE_NVML_STANDIN;
    apptest::ScratchDir scratch;
    std::string log = (scratch.path() / "nvml.log").string();
    auto app = start({"--period", "0.2"},
                     {"LD_LIBRARY_PATH=" + lib.substr(0, lib.rfind('/')), "NVML_STANDIN_LOG=" + log,
                      "NVML_STANDIN_NAME=NVIDIA GeForce RTX 4090", "NVML_STANDIN_POWER_MW=287450"});
    ASSERT_TRUE(app->wait_for_output(
        "voltrace: source: NVML (NVIDIA GeForce RTX 4090)\n    0.0s  287.4W |", 10)) << app->out();
    ASSERT_TRUE(next_readings(*app, 1)) << app->out();
    close_expecting_exit(*app);
    EXPECT_TRUE(nv_.runs().empty());
    std::ifstream in(log);
    std::string calls((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(calls.substr(0, 12), "nvmlInit_v2\n");
    EXPECT_EQ(calls.substr(calls.size() - 13), "nvmlShutdown\n") << calls;
}

TEST_F(EndToEnd, HungNvidiaSmiProbeLeavesTheWindowAnsweredAndTheCloseAtOnce) {
    nv_.sleep(30);
    auto app = start();
    Window w = find_window();
    ASSERT_NE(w, 0u) << app->err();
    // Drawn while the probe runs, and drawn again after an exposure.
    auto drawn = [](const Pixels& p) { return status_text_pixels(p) > 20; };
    EXPECT_TRUE(drawn(mktest::read_until(display_, w, drawn)));
    XClearArea(display_, w, 0, 0, 0, 0, True);
    XFlush(display_);
    EXPECT_TRUE(drawn(mktest::read_until(display_, w, drawn, 2)));
    ASSERT_TRUE(nv_.wait_for_runs(1));
    EXPECT_EQ(app->out(), "");

    send_close(w);
    EXPECT_EQ(app->wait_exit(2.5), 0) << app->err();  // before the probe's own 3 s
    EXPECT_FALSE(process_alive(nv_.runs()[0])) << "nvidia-smi left behind";
}

TEST_F(EndToEnd, ScreenshotAndSigintDuringAHungProbe) {
    nv_.sleep(30);
    apptest::ScratchDir shots;
    std::string png = (shots.path() / "shot.png").string();
    auto app = start({"--screenshot", png});
    EXPECT_EQ(app->wait_exit(10), 0) << app->err();
    EXPECT_EQ(app->err(), "screenshot written to " + png + "\n");
    mktest::PngFile image = mktest::read_png(png);
    ASSERT_EQ(image.problem, "");
    int dark = 0;  // the status label's text, drawn although the probe never answered
    for (std::uint32_t y = 40; y < 66; ++y)
        for (std::uint32_t x = 20; x < 940; ++x) dark += image.rgb[(y * image.width + x) * 3] < 0x60;
    EXPECT_GT(dark, 20);
    ASSERT_TRUE(nv_.wait_for_runs(1));
    EXPECT_FALSE(process_alive(nv_.runs()[0])) << "nvidia-smi outlived the screenshot exit";

    apptest::ScratchDir logs;
    auto logged = start({"--logging", (logs.path() / "log.csv").string()});
    ASSERT_NE(find_window(), 0u);
    ASSERT_TRUE(nv_.wait_for_runs(2));
    kill(logged->pid(), SIGINT);
    EXPECT_EQ(logged->wait_exit(2), 0);
    EXPECT_FALSE(process_alive(nv_.runs()[1])) << "nvidia-smi outlived SIGINT";
}

TEST_F(EndToEnd, NvidiaSmiHangingWhileSamplingIsKilledAfterThreeSeconds) {
    auto app = start();
    Window w = find_window();
    ASSERT_NE(w, 0u) << app->err();
    ASSERT_TRUE(app->wait_for_output("      0s   50.0W |", 10)) << app->out();
    nv_.sleep(30);
    auto hung = std::chrono::steady_clock::now();
    ASSERT_TRUE(app->wait_for_output("voltrace: lost GPU power source\n", 10)) << app->out();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - hung).count();
    EXPECT_GT(took, 2.9);  // its 3 s deadline
    for (long pid : nv_.runs()) EXPECT_FALSE(process_alive(pid)) << "nvidia-smi " << pid << " left behind";
    send_close(w);
    EXPECT_EQ(app->wait_exit(2), 0);
}

// The stand-in NVML library's environment for a run.
std::vector<std::string> nvml_env(std::vector<std::string> more = {}) {
    std::string lib = VOLTRACE_NVML_STANDIN;
    more.insert(more.begin(), {"LD_LIBRARY_PATH=" + lib.substr(0, lib.rfind('/')),
                               "NVML_STANDIN_NAME=NVIDIA GeForce RTX 4090"});
    return more;
}

// A wedged driver: nvmlInit taking ten seconds shows the window meanwhile
// (looking for GPUs) and the close ends the program at once; a power call
// that never returns loses the GPU after its 3 s, the window stays drawn
// and the close still ends the program at once.
TEST_F(EndToEnd, AHungNvmlLeavesTheWindowDrawnAndClosableAtOnce) {
    nv_.remove();
    auto slow = start({}, nvml_env({"NVML_STANDIN_INIT_DELAY_MS=10000"}));
    Window w = find_window();
    ASSERT_NE(w, 0u) << slow->err();
    auto drawn = [](const Pixels& p) { return status_text_pixels(p) > 20; };
    EXPECT_TRUE(drawn(mktest::read_until(display_, w, drawn)));
    send_close(w);
    EXPECT_EQ(slow->wait_exit(5), 0) << slow->err();  // not after the 10 s init

    auto hung = start({"--period", "0.2"}, nvml_env({"NVML_STANDIN_POWER_HANG_AFTER=4"}));
    w = find_window();
    ASSERT_NE(w, 0u) << hung->err();
    ASSERT_TRUE(hung->wait_for_output("voltrace: source: NVML (NVIDIA GeForce RTX 4090)\n", 10)) << hung->out();
    ASSERT_TRUE(hung->wait_for_output("voltrace: lost GPU power source\n", 15)) << hung->out();
    XClearArea(display_, w, 0, 0, 0, 0, True);
    XFlush(display_);
    EXPECT_TRUE(drawn(mktest::read_until(display_, w, drawn)));
    send_close(w);
    EXPECT_EQ(hung->wait_exit(5), 0) << hung->err();
}

// The graph's plot under its legend and value box, to compare two frames.
std::vector<std::uint32_t> plot_of(const Pixels& p) { return p.area(80, 100, 930, 270); }

// With a moving trace (the stand-in's power steps at every reading): a view
// zoomed into the past stays where it was put across readings; "r" gives
// back the live default view, which scrolls, and zooming it with the keys
// keeps it live.
TEST_F(EndToEnd, ZoomIsKeptAcrossReadingsAndTheLiveViewScrolls) {
    auto app = start({"--period", "0.1"}, nvml_env({"NVML_STANDIN_POWER_STEP_MW=9000"}));
    Window w = find_window();
    ASSERT_NE(w, 0u) << app->err();
    ASSERT_TRUE(app->wait_for_output("    6.0s ", 20)) << app->out();
    // Changes between two reads of the plot some readings apart.
    auto plot_changes = [&] {
        Pixels a = shot(w);
        std::size_t seen = app->out().size();
        EXPECT_TRUE(app->wait_for_output("W |", 10, seen));
        EXPECT_TRUE(app->wait_for_output("W |", 10, app->out().size()));
        EXPECT_TRUE(app->wait_for_output("W |", 10, app->out().size()));
        Pixels b = shot(w);
        return plot_of(a) != plot_of(b);
    };
    click_on(kPlaces.graph);  // the graph takes the focus
    ASSERT_EQ(std::system("xdotool click 4 click 4"), 0);  // the wheel zooms in about the pointer
    EXPECT_FALSE(plot_changes()) << "a view in the past scrolled";
    key("r");
    EXPECT_TRUE(plot_changes()) << "the live view does not follow the readings";
    key("plus");
    key("plus");
    EXPECT_TRUE(plot_changes()) << "zooming the live view with the keys left the newest readings";
    close_expecting_exit(*app);
}

// The list follows the newest reading; a row clicked stays selected and in
// view as readings arrive; Escape follows again.
TEST_F(EndToEnd, TheListKeepsASelection) {
    auto app = start({"--period", "0.1"}, nvml_env({"NVML_STANDIN_POWER_STEP_MW=9000"}));
    Window w = find_window();
    ASSERT_NE(w, 0u) << app->err();
    ASSERT_TRUE(app->wait_for_output("    3.0s ", 20)) << app->out();
    auto list = [](const Pixels& p) { return area_of(p, kPlaces.table); };
    auto list_changes = [&] {
        Pixels a = shot(w);
        std::size_t seen = app->out().size();
        EXPECT_TRUE(app->wait_for_output("W |", 10, seen));
        EXPECT_TRUE(app->wait_for_output("W |", 10, app->out().size()));
        Pixels b = shot(w);
        return list(a) != list(b);
    };
    EXPECT_TRUE(list_changes()) << "the list does not follow the newest reading";
    const int row5 = list_row_y(5);
    click_at(kPlaces.table.x + 50, row5);
    EXPECT_FALSE(list_changes()) << "the selected row moved";
    EXPECT_EQ(shot(w).at(kPlaces.table.right() - 10, row5), kSelection);
    key("Escape");
    EXPECT_TRUE(list_changes()) << "the list does not follow again";
    EXPECT_EQ(count_in(shot(w), kSelection, kPlaces.table), 0);
    close_expecting_exit(*app);
}

// voltrace in a mount namespace of its own whose /sys/class is a tmpfs that
// setup (shell commands) fills; the test reaches the files through
// /proc/<pid>/root. Skips where that is not permitted.
class PrivateSysClass : public EndToEnd {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a tmpfs over /sys/class";
        if (std::system("unshare --mount true >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "unshare --mount is not permitted here";
        nv_.remove();
    }
    std::unique_ptr<ChildProcess> start_in_private_sys(const std::string& setup,
                                                       const std::vector<std::string>& args = {}) {
        // strictatime: every read of a file moves its access time.
        std::string script = "mount -t tmpfs -o strictatime none /sys/class && " + setup + " && exec \"$0\" \"$@\"";
        std::vector<std::string> argv{"unshare", "--mount", "sh", "-c", script, VOLTRACE_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        auto app = std::make_unique<ChildProcess>(argv, std::vector<std::string>{"DISPLAY=" + session_->name()});
        root_ = "/proc/" + std::to_string(app->pid()) + "/root";
        return app;
    }
    std::string root_;  // voltrace's view of the file system
};

TEST_F(PrivateSysClass, HwmonPowerFileOfAGpuDevice) {
    auto app = start_in_private_sys(
        "mkdir -p /sys/class/hwmon/hwmon1 /sys/class/hwmon/hwmon2 && "
        "printf 'zenpower\\n' > /sys/class/hwmon/hwmon1/name && "
        "printf '88000000\\n' > /sys/class/hwmon/hwmon1/power1_input && "
        "printf 'amdgpu\\n' > /sys/class/hwmon/hwmon2/name && "
        "printf '33000000\\n' > /sys/class/hwmon/hwmon2/power1_average");
    EXPECT_TRUE(app->wait_for_output(
        "voltrace: source: /sys/class/hwmon/hwmon2/power1_average\n      0s   33.0W |", 10))
        << app->out() << app->err();
    close_expecting_exit(*app);
}

// A card that goes (its directory removed) is lost; back, it is found again
// at the next tick and read as before.
TEST_F(PrivateSysClass, ACardRemovedAndRestoredIsReadAgain) {
    const std::string dir = "/sys/class/drm/card0/device/hwmon/hwmon0";
    auto app = start_in_private_sys("mkdir -p " + dir + " && printf 'amdgpu\\n' > " + dir + "/name && " +
                                        "printf '30000000\\n' > " + dir + "/power1_input",
                                    {"--period", "0.2"});
    ASSERT_TRUE(app->wait_for_output("voltrace: source: " + dir + "/power1_input\n    0.0s   30.0W |", 10))
        << app->out() << app->err();
    std::filesystem::remove_all(root_ + "/sys/class/drm/card0");
    ASSERT_TRUE(app->wait_for_output("voltrace: lost GPU power source\n", 10)) << app->out();
    std::size_t lost = app->out().size();
    std::filesystem::create_directories(root_ + dir);
    std::ofstream(root_ + dir + "/name") << "amdgpu\n";
    std::ofstream(root_ + dir + "/power1_input") << "31000000\n";
    EXPECT_TRUE(app->wait_for_output("voltrace: source: " + dir + "/power1_input\n", 10, lost)) << app->out();
    EXPECT_TRUE(app->wait_for_output("   31.0W |", 10, lost)) << app->out();
    close_expecting_exit(*app);
}

TEST_F(PrivateSysClass, FifoPowerFileIsSkippedAtOnce) {
    const std::string dir = "/sys/class/drm/card0/device/hwmon/hwmon0";
    auto app = start_in_private_sys("mkdir -p " + dir + " && mkfifo " + dir + "/power1_average && " +
                                    "printf '45000000\\n' > " + dir + "/power1_input");
    EXPECT_TRUE(app->wait_for_output("voltrace: source: " + dir + "/power1_input\n      0s   45.0W |", 10))
        << app->out() << app->err();
    close_expecting_exit(*app, 1);
}

TEST_F(PrivateSysClass, EnergyCounterAdvancedWhileTheProgramRuns) {
    const std::string dir = "/sys/class/drm/card1/device/hwmon/hwmon3";
    auto app = start_in_private_sys("mkdir -p " + dir + " && printf 'i915\\n' > " + dir + "/name && " +
                                    "printf '0\\n' > " + dir + "/energy1_input");
    ASSERT_TRUE(app->wait_for_output("voltrace: source: " + dir + "/energy1_input\n", 10))
        << app->out() << app->err();
    // 25 W: 25 microjoules per microsecond, written as the clock runs. A
    // rename replaces the file whole, so no read sees it half written.
    std::string file = root_ + dir + "/energy1_input";
    auto begin = std::chrono::steady_clock::now();
    // A read finds the counter as last written: at most the longest gap
    // between two writes behind, which a busy machine makes longer.
    double longest_gap_s = 0;
    for (auto written = begin; app->out().find("      2s") == std::string::npos &&
                               std::chrono::steady_clock::now() - begin < std::chrono::seconds(10);) {
        auto now = std::chrono::steady_clock::now();
        longest_gap_s = std::max(longest_gap_s, std::chrono::duration<double>(now - written).count());
        written = now;
        long long us = std::chrono::duration_cast<std::chrono::microseconds>(now - begin).count();
        { std::ofstream(file + ".new") << 1000000 + us * 25 << "\n"; }
        std::rename((file + ".new").c_str(), file.c_str());
        app->pump(0.01);
    }
    // The first reading may span the start of the writer; the later ones are
    // steady: the lags at the two ends of their second differ by at most the
    // longest gap, 25 W's worth of it in a second.
    const double off_w = 1.5 + 25.0 * longest_gap_s;
    for (const char* line : {"      1s ", "      2s "}) {
        std::size_t at = app->out().find(line);
        ASSERT_NE(at, std::string::npos) << app->out();
        double watts = std::atof(app->out().c_str() + at + 9);
        EXPECT_NEAR(watts, 25.0, off_w) << app->out() << "longest gap between writes " << longest_gap_s << " s";
    }
    close_expecting_exit(*app);
}

TEST_F(PrivateSysClass, SuspendedCardIsNotReadUntilItWakes) {
    const std::string card = "/sys/class/drm/card0/device";
    const std::string file = card + "/hwmon/hwmon0/power1_input";
    auto app = start_in_private_sys("mkdir -p " + card + "/hwmon/hwmon0 " + card + "/power && " +
                                    "printf 'suspended\\n' > " + card + "/power/runtime_status && " +
                                    "printf '30000000\\n' > " + file,
                                    {"--period", "0.2"});
    ASSERT_TRUE(app->wait_for_output("voltrace: GPU asleep (not polled)\n", 10)) << app->out() << app->err();
    struct stat before {};
    ASSERT_EQ(stat((root_ + file).c_str(), &before), 0);
    // Two ticks that look at the state only: each read of runtime_status
    // moves its access time (strictatime).
    const std::string status = root_ + card + "/power/runtime_status";
    for (int looked = 0; looked < 2; ++looked) {
        struct stat was {}, now {};
        ASSERT_EQ(stat(status.c_str(), &was), 0);
        now = was;
        for (int i = 0; i < 600 && now.st_atim.tv_sec == was.st_atim.tv_sec &&
                        now.st_atim.tv_nsec == was.st_atim.tv_nsec; ++i) {
            app->pump(0.05);
            ASSERT_EQ(stat(status.c_str(), &now), 0);
        }
        ASSERT_NE(now.st_atim.tv_nsec + now.st_atim.tv_sec * 1000000000LL,
                  was.st_atim.tv_nsec + was.st_atim.tv_sec * 1000000000LL)
            << "no tick looked at the state in 30 s";
    }
    struct stat after {};
    ASSERT_EQ(stat((root_ + file).c_str(), &after), 0);
    EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
    EXPECT_EQ(after.st_atim.tv_nsec, before.st_atim.tv_nsec);
    EXPECT_EQ(app->out(), "voltrace: GPU asleep (not polled)\n");

    std::ofstream(root_ + card + "/power/runtime_status") << "active\n";
    EXPECT_TRUE(app->wait_for_output("voltrace: source: " + file + "\n    0.0s   30.0W |", 5)) << app->out();
    ASSERT_EQ(stat((root_ + file).c_str(), &after), 0);
    EXPECT_NE(after.st_atim.tv_nsec + after.st_atim.tv_sec * 1000000000LL,
              before.st_atim.tv_nsec + before.st_atim.tv_sec * 1000000000LL);  // the check can see a read
    close_expecting_exit(*app);
}

// Every GPU at once in the real program: two awake cards with a line each,
// a sleeping third whose power file is never read, the key g switching the
// primary, and the energy line under the summary.
TEST_F(PrivateSysClass, EveryCardHasALineAndGSwitchesThePrimary) {
    const std::string drm = "/sys/class/drm";
    const std::string sleeper = drm + "/card2/device/hwmon/hwmon2/power1_input";
    auto app = start_in_private_sys(
        "for c in 0 1 2; do mkdir -p " + drm + "/card$c/device/hwmon/hwmon$c " + drm + "/card$c/device/power; done && "
        "printf 'amdgpu\\n' > " + drm + "/card0/device/hwmon/hwmon0/name && "
        "printf '30000000\\n' > " + drm + "/card0/device/hwmon/hwmon0/power1_average && "
        "printf 'i915\\n' > " + drm + "/card1/device/hwmon/hwmon1/name && "
        "printf '12000000\\n' > " + drm + "/card1/device/hwmon/hwmon1/power1_input && "
        "printf 'amdgpu\\n' > " + drm + "/card2/device/hwmon/hwmon2/name && "
        "printf 'suspended\\n' > " + drm + "/card2/device/power/runtime_status && "
        "printf '7000000\\n' > " + sleeper,
        {"--period", "0.2"});
    ASSERT_TRUE(app->wait_for_output("voltrace: source: " + drm + "/card0/device/hwmon/hwmon0/power1_average\n", 10))
        << app->out() << app->err();
    struct stat before {};
    ASSERT_EQ(stat((root_ + sleeper).c_str(), &before), 0);
    ASSERT_TRUE(app->wait_for_output("   30.0W |", 10)) << app->out();
    ASSERT_TRUE(next_readings(*app, 2)) << app->out();
    Window w = find_window();
    ASSERT_NE(w, 0u);
    constexpr std::uint32_t kSecondLine = 0x2878DC;
    auto both_lines = [](const Pixels& p) {
        return !p.empty() && p.rows_with(kWattsLine, 120, 80, 920, 260) > 0 &&
               p.rows_with(kSecondLine, 120, 80, 920, 260) > 0;
    };
    const Pixels p = mktest::read_until(display_, w, both_lines);
    EXPECT_TRUE(both_lines(p));
    const WidgetRect& e = kPlaces.energy;
    EXPECT_GT(p.count_not(Srgb{255, 255, 255}, e.x, e.y, e.right(), e.bottom()), 50) << "the energy line";
    struct stat after {};
    ASSERT_EQ(stat((root_ + sleeper).c_str(), &after), 0);
    EXPECT_EQ(after.st_atim.tv_nsec, before.st_atim.tv_nsec) << "the sleeping card was read";

    std::size_t before_g = app->out().size();
    click_on(kPlaces.title);  // nothing there takes the click
    key("g");
    EXPECT_TRUE(app->wait_for_output("voltrace: source: " + drm + "/card1/device/hwmon/hwmon1/power1_input\n",
                                     5, before_g))
        << app->out();
    EXPECT_TRUE(app->wait_for_output("   12.0W |", 5, before_g)) << app->out();
    close_expecting_exit(*app);
}

}  // namespace
