#include "mosskit/runtime/service.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <thread>

#include "mosskit/runtime/options.hpp"
#include "mosskit/runtime/os_files.hpp"
#include "mosskit/runtime/platform.hpp"
#include "mosskit/runtime/wake_pipe.hpp"

static_assert(std::atomic<std::int32_t>::is_always_lock_free, "signal handlers store g_mk_stop");

std::atomic<std::int32_t> g_mk_stop{0};
int g_mk_wait[2] = {-1, -1};
MkCsvLogger g_logger;
std::mutex g_log_mu;

namespace {

constexpr double kSettleSeconds = 2.0;  // from thread start to the screenshot
// The shortest time between two sample rows: shorter intervals cannot be
// met, and added to a large elapsed time they would vanish into a busy loop.
constexpr double kMinIntervalSeconds = 0.001;

// Set once the service thread runs; it then ends the process on a stop.
std::atomic<bool> g_mk_thread_started{false};
// The application's wake-up for a stop: it then ends the run itself.
std::atomic<void (*)()> g_mk_stop_wake{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free, "signal handlers read g_mk_stop_wake");

void note_stop() {
    g_mk_stop = 1;
    if (g_mk_wait[1] >= 0) {
        const char one = 1;
        [[maybe_unused]] auto n = write(g_mk_wait[1], &one, 1);
    }
    if (void (*wake)() = g_mk_stop_wake.load()) wake();
}

std::function<std::vector<std::string>()>& app_log_values() {
    static std::function<std::vector<std::string>()> values;
    return values;
}

void install_signal_handlers() {
    std::signal(SIGTERM, mk_on_sigterm);
    std::signal(SIGINT, mk_on_sigint);
#if defined(SIGHUP)
    std::signal(SIGHUP, mk_on_sighup);  // a closed terminal ends the run as SIGTERM does
#endif
#if defined(SIGBREAK)
    std::signal(SIGBREAK, mk_on_sigterm);  // Windows' Ctrl+Break, as Ctrl+C (SIGINT)
#endif
#if defined(SIGPIPE)
    std::signal(SIGPIPE, mk_on_sigpipe);  // a closed stdout becomes a write error (mk_flush_stdout)
#endif
}

void open_wake_pipe() {
    int fds[2];
    if (mk_open_wake_pipe(fds)) {
        g_mk_wait[0] = fds[0];
        g_mk_wait[1] = fds[1];
    }
}

// The run's status: a log that failed after opening turns a clean end into
// the status of an unusable log file.
int run_status(int status) {
    std::lock_guard<std::mutex> lock(g_log_mu);
    return status == 0 && g_logger.failed ? 2 : status;
}

void report_log_error(const std::string& error) {
    std::fprintf(stderr, "%s: %s\n", g_logger.app.c_str(), error.c_str());
}

// Milliseconds for a wait of seconds > 0: rounded up by one so the thread
// never wakes early, capped at the largest 32-bit value.
int wait_millis(double seconds) {
    if (seconds > 2147483.0) return std::numeric_limits<std::int32_t>::max();
    return static_cast<int>(seconds * 1000.0) + 1;
}

std::atomic<void (*)()>& exit_hook() {
    static std::atomic<void (*)()> hook{nullptr};
    return hook;
}

[[noreturn]] void exit_now(int status) {
    // Skips the exit handlers, but keeps the lines already printed.
    std::fflush(stdout);
    if (void (*hook)() = exit_hook().load()) hook();
    std::_Exit(status);
}

// A writer holding the file's lock (another voltrace on the same log) holds
// it for a row: the row is tried again a few times, with g_log_mu let go in
// between so that closing never waits, and otherwise at the next interval.
constexpr int kLockRetries = 10;
constexpr int kLockRetryMs = 10;

void log_sample() {
    std::unique_lock<std::mutex> lock(g_log_mu);
    std::vector<std::string> values = mk_log_values();
    if (app_log_values()) {
        std::vector<std::string> more = app_log_values()();
        values.insert(values.end(), more.begin(), more.end());
    }
    std::string error;
    bool ok = g_logger.log(values, "sample", error);
    for (int i = 0; ok && i < kLockRetries && !g_logger.waiting.empty(); ++i) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockRetryMs));
        lock.lock();
        ok = g_logger.flush_waiting(error);
    }
    if (!ok) report_log_error(error);
}

[[noreturn]] void end_run(int status) {
    mk_close_logger();
    exit_now(run_status(status));
}

[[noreturn]] void take_screenshot(Display* display, Window window, const MkOptions& opts,
                                  const MkWindowCopySource& copy) {
    std::string error, note;
    XLockDisplay(display);
    const bool ok = mk_screenshot_window(display, window, 0, 0, opts.screenshot, error, copy, &note);
    XUnlockDisplay(display);
    if (!note.empty()) std::fprintf(stderr, "%s: %s\n", mk_parsed_app().app_name.c_str(), note.c_str());
    if (!ok)
        std::fprintf(stderr, "error: %s\n", error.c_str());
    else if (opts.verbosity >= 0)
        std::fprintf(stderr, "%s\n", ("screenshot written to " + opts.screenshot).c_str());
    end_run(ok ? 0 : 1);
}

// The first "%ld" in the file, if it opens and has one.
bool read_long(const std::filesystem::path& file, long& value) {
    std::FILE* f = mk_fopen_private(file.string().c_str(), "r");
    if (!f) return false;
    const bool ok = std::fscanf(f, "%ld", &value) == 1;
    std::fclose(f);
    return ok;
}

// Each readable value of root/<entry>/<leaf> for entries named prefix*, in
// directory order, until take returns false.
template <class Take>
void scan_values(const std::string& root, const std::string& prefix, const char* leaf, Take take) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        long value = 0;
        if (name.compare(0, prefix.size(), prefix) == 0 && read_long(it->path() / leaf, value) &&
            !take(value))
            return;
    }
}

}  // namespace

void mk_set_exit_hook(void (*hook)()) { exit_hook().store(hook); }

void mk_install_stop_signals(void (*wake)()) {
    g_mk_stop_wake.store(wake);
    install_signal_handlers();
}

void mk_set_log_values(std::function<std::vector<std::string>()> values) {
    std::lock_guard<std::mutex> lock(g_log_mu);
    app_log_values() = std::move(values);
}

void mk_on_sigterm(int) { note_stop(); }
void mk_on_sigint(int) { note_stop(); }
void mk_on_sighup(int) { note_stop(); }
// A handler rather than SIG_IGN: an ignored signal stays ignored in child
// processes, a caught one is reset for them.
void mk_on_sigpipe(int) {}

void mk_request_stop() {
    if (g_mk_thread_started || g_mk_stop_wake.load()) {
        note_stop();
        return;
    }
    // No service thread: a normal exit, exit handlers included, with the
    // children ended as the thread would end them.
    if (void (*hook)() = exit_hook().load()) hook();
    std::exit(0);
}

void mk_flush_stdout() {
    // The Windows runtime writes a piped stdout unbuffered: the failed write
    // shows in the error flag, and the flush then has nothing left to fail.
    const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
    // Started with no standard output at all (EBADF), a window app has
    // nobody to tell and goes on; any other failure means the reader left.
    if (failed && errno != EBADF) mk_request_stop();
}

int mk_exit_status(int status) { return run_status(status); }

std::vector<std::string> mk_log_values(const std::string& thermal_root,
                                       const std::string& power_supply_root) {
    long hottest = -1;  // millidegrees Celsius
    scan_values(thermal_root, "thermal_zone", "temp", [&](long v) {
        hottest = std::max(hottest, v);
        return true;
    });
    std::string battery;  // percent
    scan_values(power_supply_root, "BAT", "capacity", [&](long v) {
        battery = std::to_string(v);
        return false;
    });
    return {hottest != -1 ? std::to_string(hottest) : std::string(), battery};
}

void mk_close_logger() {
    std::lock_guard<std::mutex> lock(g_log_mu);
    std::string error;
    if (!g_logger.close_with_shutdown(error)) report_log_error(error);
}

void mk_common_thread(Display* display, Window window, MkWindowCopySource copy) {
    using namespace std::chrono;
    const auto t0 = steady_clock::now();
    const MkOptions& opts = *mk_parsed_app().opts;
    const bool want_shot = !opts.screenshot.empty();
    const bool want_log = !opts.logging.empty();
    const double interval = std::max(opts.interval, kMinIntervalSeconds);
    double next = 0;  // seconds since t0 when the next sample row is due
    if (want_log) {
        log_sample();
        next = interval;
    }
    for (;;) {
        if (g_mk_stop) {
            if (g_mk_stop_wake.load()) return;  // the application ends the run
            end_run(0);
        }
        const double elapsed =
            static_cast<double>(duration_cast<milliseconds>(steady_clock::now() - t0).count()) / 1000.0;
        // The screenshot comes before a sample that is due at the same time.
        if (want_shot && elapsed >= kSettleSeconds) take_screenshot(display, window, opts, copy);
        if (want_log && elapsed >= next) {
            log_sample();
            next += interval;
            // After a stall, skip the missed rows instead of writing a burst.
            if (elapsed >= next) next = elapsed + interval;
        }
        double target = want_log ? next : std::numeric_limits<double>::infinity();
        if (want_shot) target = std::min(target, kSettleSeconds);
        const double wait = target - elapsed;
        if (wait > 0) mk_wait_for_wake(g_mk_wait[0], wait_millis(wait), g_mk_stop);
    }
}

void mk_start_common(Display* display, Window window, MkWindowCopySource copy) {
    const MkParsedApp& app = mk_parsed_app();
    if (!app.opts || (app.opts->logging.empty() && app.opts->screenshot.empty())) return;
    const MkOptions& opts = *app.opts;
    open_wake_pipe();
    if (!opts.logging.empty()) {
        std::string error;
        g_logger.milliseconds = opts.interval < 1.0;  // rows closer than a second apart
        if (!g_logger.open(opts.logging, app.app_name, app.log_columns, error)) {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            std::exit(2);
        }
        std::atexit(mk_close_logger);
    }
    install_signal_handlers();
    g_mk_thread_started = true;
    std::thread(mk_common_thread, display, window, std::move(copy)).detach();
}
