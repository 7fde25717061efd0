// The CSV log: one header line, then one row per event, each written whole.
#pragma once

#include <string>
#include <vector>

// Not thread-safe by itself: after start-up every use is made under g_log_mu.
struct MkCsvLogger {
    int fd = -1;                       // the open log; -1 when not open
    std::string path;                  // as given to open, for messages
    std::string app;                   // the app column of every row
    std::vector<std::string> columns;  // extra columns after timestamp,app,event
    bool closed = true;                // false only while open and before the shutdown row
    bool failed = false;               // a row could not be written; logging stopped
    bool milliseconds = false;         // timestamps with milliseconds (rows under a second apart)
    std::vector<std::string> waiting;  // rows that found the lock held by another process

    MkCsvLogger() = default;
    MkCsvLogger(const MkCsvLogger&) = delete;
    MkCsvLogger& operator=(const MkCsvLogger&) = delete;
    // Process exit closes a log that nobody closed, with its shutdown row.
    ~MkCsvLogger();

    // Creates missing parent directories, refuses anything but a regular file
    // and a file whose first line is not header(), appends otherwise (writing
    // the header into a new or empty file). The check and the header happen
    // under an exclusive lock on the file, so racing processes write one
    // header; a lock another process holds for 2 s is the error "cannot
    // lock log <path>: held by another process". On failure fills error,
    // leaves nothing behind that was not there before, and returns false.
    bool open(const std::string& path, const std::string& app,
              const std::vector<std::string>& columns, std::string& error);

    // One row stamped with the current UTC time; values match columns by
    // position, missing ones are empty, extra ones are dropped. Does nothing
    // unless open. Never waits for the file's lock: while another process
    // holds it the row waits for the next call. A row that cannot be
    // written whole is cut off again, the log is closed and marked failed,
    // and false comes back with error "cannot write log <path>: <reason>".
    bool log(const std::vector<std::string>& values, const char* event, std::string& error);
    // Writes the rows still waiting for the lock, if it can be taken now; false as for log.
    bool flush_waiting(std::string& error);

    // "timestamp,app,event" plus ",column" for each extra column.
    std::string header() const;

    // Writes the "shutdown" row (and any row still waiting) and closes the
    // file, waiting for the lock a fifth of a second at most; later calls do
    // nothing, so a run has at most one shutdown row. False as for log.
    bool close_with_shutdown(std::string& error);

private:
    bool write_row(const std::vector<std::string>& values, const char* event, bool last, std::string& error);
    bool write_waiting(bool last, std::string& error);
};
