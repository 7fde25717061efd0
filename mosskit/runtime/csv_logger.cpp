#include "mosskit/runtime/csv_logger.hpp"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "mosskit/runtime/make_dirs.hpp"
#include "mosskit/runtime/os_files.hpp"
#include "mosskit/runtime/platform.hpp"


namespace {

constexpr std::size_t kFirstLineMax = 4095;  // characters read of an existing header
constexpr double kOpenLockWaitSeconds = 2.0;  // for a lock another process holds at start
constexpr double kCloseLockWaitSeconds = 0.2;  // for the shutdown row
constexpr int kLockRetryMs = 20;
// Rows kept while another process holds the lock; older ones beyond go.
constexpr std::size_t kMaxWaitingRows = 10000;

// "%Y-%m-%dT%H:%M:%SZ" for now, in UTC; with milliseconds "...:%S.mmmZ".
std::string utc_timestamp(bool milliseconds) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const std::tm utc = mk_utc_time(seconds);
    char text[40];
    std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    long ms = static_cast<long>(duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    if (milliseconds) {
        std::snprintf(text + n, sizeof text - n, ".%03ldZ", ms < 0 ? ms + 1000 : ms);
    } else {
        std::snprintf(text + n, sizeof text - n, "Z");
    }
    return text;
}

// The lock, waited for at most seconds while another process holds it.
MkLock lock_within(int fd, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    MkLock lock = mk_try_lock_file(fd);
    while (lock == MkLock::held && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockRetryMs));
        lock = mk_try_lock_file(fd);
    }
    return lock;
}

// What the start of an existing file says about appending to it.
struct ExistingFile {
    bool has_first_line = false;
    std::string first_line;  // without its line end
    bool ends_with_newline = true;
};

ExistingFile read_existing(int fd) {
    ExistingFile existing;
    if (lseek(fd, 0, SEEK_SET) != 0) return existing;
    char chunk[512];
    std::string line;
    bool complete = false;
    while (!complete && line.size() < kFirstLineMax) {
        const auto got = read(fd, chunk, sizeof chunk);
        if (got <= 0) break;
        for (int i = 0; i < static_cast<int>(got) && line.size() < kFirstLineMax; ++i) {
            line += chunk[i];
            if (chunk[i] == '\n') {
                complete = true;
                break;
            }
        }
    }
    if (line.empty()) return existing;
    existing.has_first_line = true;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    existing.first_line = line;
    char last = '\n';
    existing.ends_with_newline = lseek(fd, -1, SEEK_END) >= 0 && read(fd, &last, 1) == 1 && last == '\n';
    return existing;
}

// Appends text whole or not at all: a short or failed write is cut back off,
// when the caller holds the file lock (locked), so no other writer's row can
// be cut.
bool append_whole(int fd, const std::string& text, bool locked, std::string& reason) {
    const std::int64_t before = mk_file_size(fd);
    if (mk_write_all(fd, text.data(), text.size())) return true;
    reason = std::strerror(errno);
    if (locked && before >= 0) mk_truncate_file(fd, before);
    return false;
}

}  // namespace

MkCsvLogger::~MkCsvLogger() {
    std::string ignored;
    close_with_shutdown(ignored);
}

std::string MkCsvLogger::header() const {
    std::string line = "timestamp,app,event";
    for (const std::string& column : columns) line += "," + column;
    return line;
}

bool MkCsvLogger::open(const std::string& path_text, const std::string& app_text,
                       const std::vector<std::string>& column_names, std::string& error) {
    path = path_text;
    app = app_text;
    columns = column_names;
    std::string kind;
    // Checked before opening, because opening a FIFO for the header check
    // would wait for a writer.
    if (mk_is_special_file(path, kind)) {
        error = "cannot open logging file " + path + ": not a regular file (" + kind + ")";
        return false;
    }
    const std::vector<std::string> made = mk_make_parent_dirs(path);
    // Non-blocking, in case a FIFO took the name since the check above.
    constexpr int kAppend = O_RDWR | O_APPEND | kMkONonblock;
    bool created = true;
    int f = mk_open_private(path.c_str(), kAppend | O_CREAT | O_EXCL);
    if (f < 0 && errno == EEXIST) {
        created = false;
        f = mk_open_private(path.c_str(), kAppend);
    }
    auto fail = [&](const std::string& message) {
        if (f >= 0) close(f);
        if (created && f >= 0) std::remove(path.c_str());
        mk_remove_made_dirs(made);
        error = message;
        return false;
    };
    if (f < 0) return fail("cannot open logging file " + path + ": " + std::strerror(errno));
    if (mk_fd_is_special(f, kind))
        return fail("cannot open logging file " + path + ": not a regular file (" + kind + ")");
    // A file system without locks still gets its log, only without the
    // guard against a racing second header.
    const MkLock lock = lock_within(f, kOpenLockWaitSeconds);
    if (lock == MkLock::held) return fail("cannot lock log " + path + ": held by another process");
    const bool locked = lock == MkLock::taken;
    const ExistingFile existing = read_existing(f);
    if (existing.has_first_line && existing.first_line != header())
        return fail("logging file " + path + " exists with different header '" + existing.first_line +
                    "', expected '" + header() + "'; refusing to append/truncate");
    std::string start;
    if (!existing.has_first_line)
        start = header() + kMkLineEnd;
    else if (!existing.ends_with_newline)
        start = kMkLineEnd;  // a last line cut short (e.g. by a crash) must not swallow our first row
    std::string reason;
    if (!start.empty() && !append_whole(f, start, locked, reason))
        return fail("cannot write log " + path + ": " + reason);
    if (locked) mk_unlock_file(f);
    fd = f;
    closed = false;
    return true;
}

bool MkCsvLogger::log(const std::vector<std::string>& values, const char* event, std::string& error) {
    return write_row(values, event, false, error);
}

bool MkCsvLogger::write_row(const std::vector<std::string>& values, const char* event, bool last,
                            std::string& error) {
    if (fd < 0) return true;
    std::string row = utc_timestamp(milliseconds) + "," + app + "," + event;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        row += ',';
        if (i < values.size()) row += values[i];
    }
    row += kMkLineEnd;
    if (waiting.size() >= kMaxWaitingRows) waiting.erase(waiting.begin());
    waiting.push_back(std::move(row));
    return write_waiting(last, error);
}

bool MkCsvLogger::flush_waiting(std::string& error) {
    if (fd < 0 || waiting.empty()) return true;
    return write_waiting(false, error);
}

bool MkCsvLogger::write_waiting(bool last, std::string& error) {
    // Another process holds the lock: the rows wait for the next interval.
    // The last rows wait a moment (another writer holds it for a row), then
    // go without it: an append that Windows does not keep whole against a
    // writer at the same moment, but no wait on a process that never lets go.
    const MkLock lock = last ? lock_within(fd, kCloseLockWaitSeconds) : mk_try_lock_file(fd);
    if (lock == MkLock::held && !last) return true;
    const bool locked = lock == MkLock::taken;
    std::string text;
    for (const std::string& r : waiting) text += r;
    std::string reason;
    const bool ok = append_whole(fd, text, locked, reason);
    if (locked) mk_unlock_file(fd);
    waiting.clear();
    if (ok) return true;
    close(fd);
    fd = -1;
    closed = true;
    failed = true;
    error = "cannot write log " + path + ": " + reason;
    return false;
}

bool MkCsvLogger::close_with_shutdown(std::string& error) {
    if (fd < 0 || closed) return true;
    if (!write_row({}, "shutdown", true, error)) return false;
    close(fd);
    fd = -1;
    closed = true;
    return true;
}
