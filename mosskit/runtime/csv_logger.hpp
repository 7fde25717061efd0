// The CSV log: one header line, then one row per event, each flushed at once.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Not thread-safe by itself: after start-up every use is made under g_log_mu.
struct MkCsvLogger {
    std::FILE* file = nullptr;
    std::string app;                   // the app column of every row
    std::vector<std::string> columns;  // extra columns after timestamp,app,event
    bool closed = true;                // false only while open and before the shutdown row

    MkCsvLogger() = default;
    MkCsvLogger(const MkCsvLogger&) = delete;
    MkCsvLogger& operator=(const MkCsvLogger&) = delete;
    // Process exit closes a log that nobody closed, with its shutdown row.
    ~MkCsvLogger() { close_with_shutdown(); }

    // Creates missing parent directories, refuses a file whose first line is
    // not header(), appends otherwise (writing the header into a new or empty
    // file). On failure fills error and returns false.
    bool open(const std::string& path, const std::string& app,
              const std::vector<std::string>& columns, std::string& error);

    // One row stamped with the current UTC time; values match columns by
    // position, missing ones are empty, extra ones are dropped. Does nothing
    // unless open.
    void log(const std::vector<std::string>& values, const char* event);

    // "timestamp,app,event" plus ",column" for each extra column.
    std::string header() const;

    // Writes the "shutdown" row and closes the file; later calls do nothing,
    // so a run has at most one shutdown row.
    void close_with_shutdown();
};
