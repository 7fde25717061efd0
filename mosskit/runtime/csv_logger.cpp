#include "mosskit/runtime/csv_logger.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "mosskit/runtime/make_dirs.hpp"

namespace {

// "%Y-%m-%dT%H:%M:%SZ" for now, in UTC.
std::string utc_timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#if defined(_WIN32)
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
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

ExistingFile read_existing(const std::string& path) {
    ExistingFile existing;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return existing;
    char line[4096];
    if (std::fgets(line, sizeof line, in) != nullptr) {
        existing.has_first_line = true;
        existing.first_line = line;
        while (!existing.first_line.empty() &&
               (existing.first_line.back() == '\n' || existing.first_line.back() == '\r'))
            existing.first_line.pop_back();
        existing.ends_with_newline =
            std::fseek(in, -1, SEEK_END) == 0 && std::fgetc(in) == '\n';
    }
    std::fclose(in);
    return existing;
}

}  // namespace

std::string MkCsvLogger::header() const {
    std::string line = "timestamp,app,event";
    for (const std::string& column : columns) line += "," + column;
    return line;
}

bool MkCsvLogger::open(const std::string& path, const std::string& app_text,
                       const std::vector<std::string>& column_names, std::string& error) {
    app = app_text;
    columns = column_names;
    mk_make_parent_dirs(path);
    const ExistingFile existing = read_existing(path);
    if (existing.has_first_line && existing.first_line != header()) {
        error = "logging file " + path + " exists with different header '" +
                existing.first_line + "', expected '" + header() + "'; refusing to append/truncate";
        return false;
    }
    file = std::fopen(path.c_str(), "a");
    if (file == nullptr) {
        error = "cannot open logging file " + path + ": " + std::strerror(errno);
        return false;
    }
    closed = false;
    if (!existing.has_first_line) {
        std::fprintf(file, "%s\n", header().c_str());
    } else if (!existing.ends_with_newline) {
        // A last line cut short (e.g. by a crash) must not swallow our first row.
        std::fputc('\n', file);
    }
    std::fflush(file);
    return true;
}

void MkCsvLogger::log(const std::vector<std::string>& values, const char* event) {
    if (file == nullptr) return;
    std::string row = utc_timestamp() + "," + app + "," + event;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        row += ',';
        if (i < values.size()) row += values[i];
    }
    std::fprintf(file, "%s\n", row.c_str());
    std::fflush(file);
}

void MkCsvLogger::close_with_shutdown() {
    if (file == nullptr || closed) return;
    log({}, "shutdown");
    std::fclose(file);
    file = nullptr;
    closed = true;
}
