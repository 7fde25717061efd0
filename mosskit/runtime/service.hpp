// The service thread beside the event loop: periodic CSV log rows, the
// one-shot screenshot, and the orderly shutdown on SIGINT and SIGTERM.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "mosskit/runtime/csv_logger.hpp"
#include "mosskit/runtime/screenshot.hpp"
#include "x11_win32/mkx.h"

// 1 once SIGINT, SIGTERM or SIGHUP arrived, or a stop was requested. Lock-free, so the handlers may store it.
extern std::atomic<std::int32_t> g_mk_stop;
// The wake-up pipe: read end, write end; both -1 when it could not be made.
extern int g_mk_wait[2];
extern MkCsvLogger g_logger;
// Held around every use of g_logger after start-up.
extern std::mutex g_log_mu;

// Only when the parsed options ask for logging or a screenshot: makes the
// wake-up pipe, opens the log (exit status 2 when that fails), installs the
// signal handlers and starts the detached service thread. copy, when given,
// offers the screenshot a whole off-screen copy of the window.
void mk_start_common(Display* display, Window window, MkWindowCopySource copy = {});

// Makes SIGINT, SIGTERM and SIGHUP (and Ctrl+Break, SIGBREAK, on Windows) end
// the run through the application, with or without a service thread: each
// sets g_mk_stop and calls wake, which must be safe in a signal handler (it
// wakes the application's loop). The
// application then ends the run itself (its last words, the log's shutdown
// row, status 0); the service thread only stops logging.
void mk_install_stop_signals(void (*wake)());

// The values of the application's own log columns, after the framework's
// two; called on the service thread for every row, under g_log_mu.
void mk_set_log_values(std::function<std::vector<std::string>()> values);

// The service thread's body. Without an application that ends the run
// itself (mk_install_stop_signals) it ends the process; with one it returns
// once a stop was asked for.
void mk_common_thread(Display* display, Window window, MkWindowCopySource copy = {});

// The highest thermal-zone temperature (millidegrees Celsius) and the first
// battery's charge (percent), as decimal strings; empty when unreadable.
std::vector<std::string> mk_log_values(const std::string& thermal_root = "/sys/class/thermal",
                                       const std::string& power_supply_root = "/sys/class/power_supply");

// hook runs on the service thread right before it ends the process (signal,
// screenshot), for what must not outlive the program, such as a child still
// running; it may run while the main thread is busy.
void mk_set_exit_hook(void (*hook)());

// Writes the shutdown row and closes the log; safe to call more than once.
// A row that cannot be written is reported on stderr.
void mk_close_logger();

// The exit status for a run that would end with status: 2 instead of 0 once
// the log could not be written.
int mk_exit_status(int status);

// Ends the run as SIGTERM does (shutdown row, status 0, or 2 after a log
// failure): through the application when it ends runs itself, else through
// the service thread, else a normal exit.
void mk_request_stop();

// Flushes standard output; a failed write (a closed pipe) ends the run, a
// standard output that was never open does not.
void mk_flush_stdout();

// Set g_mk_stop and write one byte into the wake-up pipe; nothing else.
void mk_on_sigterm(int signo);
void mk_on_sigint(int signo);
void mk_on_sighup(int signo);
// Does nothing, so writes to a closed pipe fail with EPIPE instead.
void mk_on_sigpipe(int signo);
