#include "mosskit/runtime/csv_logger.hpp"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "mosskit/runtime/make_dirs.hpp"
#include "mosskit/runtime/os_files.hpp"
#include "mosskit/runtime/platform.hpp"


namespace {

constexpr std::size_t kFirstLineMax = 4095;  // characters read of an existing header

// "%Y-%m-%dT%H:%M:%SZ" for now, in UTC. The system clock, not time(): glibc
// reads that from a coarse clock, which near the turn of a second can still
// say the second before.
std::string utc_timestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const std::tm utc = mk_utc_time(now);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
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

// Appends text whole or not at all: a short or failed write is cut back off.
// The caller holds the file lock, so no other writer's row can be cut.
bool append_whole(int fd, const std::string& text, std::string& reason) {
    const std::int64_t before = mk_file_size(fd);
    if (mk_write_all(fd, text.data(), text.size())) return true;
    reason = std::strerror(errno);
    if (before >= 0) mk_truncate_file(fd, before);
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
    const bool locked = mk_lock_file(f);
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
    if (!start.empty() && !append_whole(f, start, reason)) return fail("cannot write log " + path + ": " + reason);
    if (locked) mk_unlock_file(f);
    fd = f;
    closed = false;
    return true;
}

bool MkCsvLogger::log(const std::vector<std::string>& values, const char* event, std::string& error) {
    if (fd < 0) return true;
    std::string row = utc_timestamp() + "," + app + "," + event;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        row += ',';
        if (i < values.size()) row += values[i];
    }
    row += kMkLineEnd;
    std::string reason;
    const bool locked = mk_lock_file(fd);
    const bool ok = append_whole(fd, row, reason);
    if (locked) mk_unlock_file(fd);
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
    if (!log({}, "shutdown", error)) return false;
    close(fd);
    fd = -1;
    closed = true;
    return true;
}
