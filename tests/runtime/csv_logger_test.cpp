// The CSV log: new, empty and existing files, refused headers, row shapes,
// closing, timestamps, and the parent-directory rule it shares with the PNG
// writer. Every case works in a fresh directory of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "mosskit/runtime/csv_logger.hpp"
#include "mosskit/runtime/make_dirs.hpp"
#include "mosskit/runtime/os_files.hpp"
#include "tests/runtime/test_env.hpp"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kColumns = {"max_temp_millic", "battery_percent"};
#define HEADER "timestamp,app,event,max_temp_millic,battery_percent"

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Line ends as LF (the Windows runtime writes CRLF in text mode) and every
// timestamp as "T", so contents compare across platforms and seconds.
std::string normalised(std::string text) {
    std::erase(text, '\r');
    static const std::regex stamp("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z");
    return std::regex_replace(text, stamp, "T");
}

// Rows and closes that must succeed.
void log_row(MkCsvLogger& logger, const std::vector<std::string>& values, const char* event) {
    std::string error;
    EXPECT_TRUE(logger.log(values, event, error)) << error;
}
void close_log(MkCsvLogger& logger) {
    std::string error;
    EXPECT_TRUE(logger.close_with_shutdown(error)) << error;
}

// Runs each case in its own empty working directory.
class CsvLoggerTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("mk_csv_" + std::string(info->name()) + "_" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(dir_);
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // A fresh subdirectory per table row, so rows cannot see each other's files.
    void enter_row_dir(int row) {
        const fs::path sub = dir_ / ("row" + std::to_string(row));
        fs::create_directories(sub);
        fs::current_path(sub);
    }

    fs::path dir_;
    fs::path previous_;
};

struct Row {
    const char* what;
    const char* path;
    const char* existing;  // file content before open; null: no file
    std::vector<std::vector<std::string>> samples;
    const char* want;  // the file after the samples and two closes, normalised
};

TEST_F(CsvLoggerTest, OpenLogAndCloseTable) {
    const Row rows[] = {
        {"new file in missing directories", "logs/run/x.csv", nullptr, {{"47000", "81"}},
         HEADER "\nT,voltrace,sample,47000,81\nT,voltrace,shutdown,,\n"},
        {"dot prefix", "./out/x.csv", nullptr, {{"1", "2"}},
         HEADER "\nT,voltrace,sample,1,2\nT,voltrace,shutdown,,\n"},
        {"plain name, no samples", "x.csv", nullptr, {},
         HEADER "\nT,voltrace,shutdown,,\n"},
        {"existing empty file", "x.csv", "", {{"1", "2"}},
         HEADER "\nT,voltrace,sample,1,2\nT,voltrace,shutdown,,\n"},
        {"existing header, LF", "x.csv", HEADER "\n2026-03-01T14:05:09Z,voltrace,sample,9,9\n",
         {{"1", "2"}},
         HEADER "\nT,voltrace,sample,9,9\nT,voltrace,sample,1,2\nT,voltrace,shutdown,,\n"},
        {"existing header, CRLF", "x.csv", HEADER "\r\n", {{"1", "2"}},
         HEADER "\nT,voltrace,sample,1,2\nT,voltrace,shutdown,,\n"},
        // A last line without its line end must not swallow the first new row.
        {"existing header without line end", "x.csv", HEADER, {{"1", "2"}},
         HEADER "\nT,voltrace,sample,1,2\nT,voltrace,shutdown,,\n"},
        {"fewer values than columns", "x.csv", nullptr, {{"5"}, {}},
         HEADER "\nT,voltrace,sample,5,\nT,voltrace,sample,,\nT,voltrace,shutdown,,\n"},
        {"more values than columns", "x.csv", nullptr, {{"1", "2", "3", "4"}},
         HEADER "\nT,voltrace,sample,1,2\nT,voltrace,shutdown,,\n"},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        enter_row_dir(index++);
        if (row.existing != nullptr) write_bytes(row.path, row.existing);
        MkCsvLogger logger;
        std::string error;
        ASSERT_TRUE(logger.open(row.path, "voltrace", kColumns, error)) << error;
        EXPECT_TRUE(error.empty());
        EXPECT_FALSE(logger.closed);
        for (const auto& values : row.samples) log_row(logger, values, "sample");
        close_log(logger);
        close_log(logger);
        EXPECT_TRUE(logger.closed);
        EXPECT_EQ(logger.fd, -1);
        log_row(logger, {"7", "7"}, "sample");  // closed: nothing more is written
        EXPECT_EQ(normalised(read_bytes(row.path)), row.want);
    }
}

struct RefusedRow {
    const char* existing;
    const char* first_line;  // as the message quotes it
};

TEST_F(CsvLoggerTest, DifferentHeaderIsRefusedAndFileUntouched) {
    const RefusedRow rows[] = {
        {"timestamp,app,event,max_temp_millic\n2026-03-01T14:05:09Z,voltrace,sample,1\n",
         "timestamp,app,event,max_temp_millic"},
        {"Timestamp,app,event,max_temp_millic,battery_percent\r\n",
         "Timestamp,app,event,max_temp_millic,battery_percent"},
        {HEADER ",extra\n", HEADER ",extra"},
        {"\n" HEADER "\n", ""},
    };
    int index = 0;
    for (const RefusedRow& row : rows) {
        SCOPED_TRACE(row.existing);
        enter_row_dir(index++);
        write_bytes("old.csv", row.existing);
        MkCsvLogger logger;
        std::string error;
        EXPECT_FALSE(logger.open("old.csv", "voltrace", kColumns, error));
        EXPECT_EQ(error, std::string("logging file old.csv exists with different header '") +
                             row.first_line + "', expected '" HEADER
                             "'; refusing to append/truncate");
        EXPECT_EQ(logger.fd, -1);
        EXPECT_TRUE(logger.closed);
        // Neither rows nor a shutdown row reach a refused file.
        log_row(logger, {"1", "2"}, "sample");
        close_log(logger);
        EXPECT_EQ(read_bytes("old.csv"), row.existing);
    }
}

TEST_F(CsvLoggerTest, UnopenablePathReportsTheSystemError) {
    fs::create_directory("adir");
    MkCsvLogger logger;
    std::string error;
    EXPECT_FALSE(logger.open("adir", "voltrace", kColumns, error));
    const std::string prefix = "cannot open logging file adir: ";
    ASSERT_GT(error.size(), prefix.size()) << error;
    EXPECT_EQ(error.substr(0, prefix.size()), prefix);
    EXPECT_EQ(logger.fd, -1);
    // The names are kept even though the open failed.
    EXPECT_EQ(logger.app, "voltrace");
    EXPECT_EQ(logger.header(), HEADER);
}

TEST_F(CsvLoggerTest, NeverOpenedLoggerWritesNothing) {
    MkCsvLogger logger;
    log_row(logger, {"1", "2"}, "sample");
    close_log(logger);
    EXPECT_EQ(logger.header(), "timestamp,app,event");
    EXPECT_TRUE(fs::is_empty("."));
}

TEST_F(CsvLoggerTest, DestructorWritesTheShutdownRowOnce) {
    {
        MkCsvLogger logger;
        std::string error;
        ASSERT_TRUE(logger.open("x.csv", "app", {"a"}, error)) << error;
        log_row(logger, {"1"}, "sample");
    }
    EXPECT_EQ(normalised(read_bytes("x.csv")),
              "timestamp,app,event,a\nT,app,sample,1\nT,app,shutdown,\n");
    // A logger closed by hand adds nothing at destruction.
    {
        MkCsvLogger logger;
        std::string error;
        ASSERT_TRUE(logger.open("y.csv", "app", {}, error)) << error;
        close_log(logger);
    }
    EXPECT_EQ(normalised(read_bytes("y.csv")), "timestamp,app,event\nT,app,shutdown\n");
}

// UTC as the calendar says, worked out without the C time functions.
std::string utc_text(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto secs = floor<seconds>(when);
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    const hh_mm_ss hms{secs - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), int(hms.hours().count()),
                  int(hms.minutes().count()), int(hms.seconds().count()));
    return text;
}

TEST_F(CsvLoggerTest, TimestampIsUtcWholeSeconds) {
    // A zone far from UTC (and off the hour), so local time cannot pass.
    mktest::set_env("TZ", "XYZ-5:45");
#if defined(_WIN32)
    _tzset();
#else
    tzset();
#endif
    MkCsvLogger logger;
    std::string error;
    ASSERT_TRUE(logger.open("t.csv", "voltrace", kColumns, error)) << error;
    const auto before = std::chrono::system_clock::now();
    log_row(logger, {"1", "2"}, "sample");
    const auto after = std::chrono::system_clock::now();
    close_log(logger);
    mktest::unset_env("TZ");

    std::string content = read_bytes("t.csv");
    std::erase(content, '\r');
    const std::size_t row = content.find('\n') + 1;
    const std::string stamp = content.substr(row, content.find(',', row) - row);
    static const std::regex format("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z");
    EXPECT_TRUE(std::regex_match(stamp, format)) << stamp;
    EXPECT_TRUE(stamp == utc_text(before) || stamp == utc_text(after))
        << stamp << " not in " << utc_text(before) << " .. " << utc_text(after);
}

TEST_F(CsvLoggerTest, RowsUnderASecondApartCarryMilliseconds) {
    MkCsvLogger logger;
    logger.milliseconds = true;
    std::string error;
    ASSERT_TRUE(logger.open("t.csv", "voltrace", kColumns, error)) << error;
    log_row(logger, {"1", "2"}, "sample");
    close_log(logger);
    std::string content = read_bytes("t.csv");
    std::erase(content, '\r');
    static const std::regex rows(HEADER "\n"
                                 "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z,voltrace,sample,1,2\n"
                                 "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z,voltrace,shutdown,,\n");
    EXPECT_TRUE(std::regex_match(content, rows)) << content;
}

// Another process's lock on the log (here another descriptor of the file):
// opening gives up after a bounded wait, a row waits for the next one, and
// the shutdown row never waits.
TEST_F(CsvLoggerTest, ALockHeldElsewhereDelaysRowsAndNeverTheEnd) {
    {
        MkCsvLogger first;
        std::string error;
        ASSERT_TRUE(first.open("held.csv", "voltrace", kColumns, error)) << error;
    }
    const int other = mk_open_private("held.csv", O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(mk_try_lock_file(other), MkLock::taken);
    MkCsvLogger refused;
    std::string error;
    EXPECT_FALSE(refused.open("held.csv", "voltrace", kColumns, error));
    EXPECT_EQ(error, "cannot lock log held.csv: held by another process");
    mk_unlock_file(other);

    MkCsvLogger logger;
    ASSERT_TRUE(logger.open("held.csv", "voltrace", kColumns, error)) << error;
    const std::string before = read_bytes("held.csv");
    ASSERT_EQ(mk_try_lock_file(other), MkLock::taken);
    log_row(logger, {"1", "2"}, "sample");
    EXPECT_EQ(read_bytes("held.csv"), before) << "a row written under another's lock";
    EXPECT_TRUE(logger.flush_waiting(error));
    EXPECT_EQ(read_bytes("held.csv"), before);
    mk_unlock_file(other);
    log_row(logger, {"3", "4"}, "sample");  // the next interval: both rows, in order
    EXPECT_EQ(normalised(read_bytes("held.csv")), normalised(before) + "T,voltrace,sample,1,2\nT,voltrace,sample,3,4\n");
    ASSERT_EQ(mk_try_lock_file(other), MkLock::taken);
    close_log(logger);  // held again: the last row goes all the same
    mk_unlock_file(other);
    close(other);
    EXPECT_EQ(normalised(read_bytes("held.csv")),
              normalised(before) + "T,voltrace,sample,1,2\nT,voltrace,sample,3,4\nT,voltrace,shutdown,,\n");
}

struct DirRow {
    std::string path;
    std::vector<std::string> made;  // directories that must exist afterwards
};

TEST_F(CsvLoggerTest, ParentDirectoriesByPrefix) {
    const std::string absolute = dir_.generic_string() + "/abs/deeper/x.png";
    const DirRow rows[] = {
        {"logs/run/x.csv", {"logs", "logs/run"}},
        {"./out/x.csv", {"out"}},
        {"a//b/x.csv", {"a", "a/b"}},
        {"trail/dir/", {"trail", "trail/dir"}},
        {absolute, {"abs", "abs/deeper"}},
        {"x.csv", {}},
        {"/x.csv", {}},
#if defined(_WIN32)
        {"logs\\sub\\v.csv", {"logs", "logs/sub"}},
        {".\\out\\x.csv", {"out"}},
        {"mixed/a\\b\\x.png", {"mixed", "mixed/a", "mixed/a/b"}},
#else
        {"logs\\x.csv", {}},  // a backslash is part of a Linux file name
#endif
    };
    int index = 0;
    for (const DirRow& row : rows) {
        SCOPED_TRACE(row.path);
        enter_row_dir(index++);
        mk_make_parent_dirs(row.path);
        std::size_t entries = 0;
        for (const auto& entry : fs::recursive_directory_iterator(".")) {
            EXPECT_TRUE(entry.is_directory()) << entry.path();
            ++entries;
        }
        if (row.path == absolute) {
            for (const std::string& d : row.made) EXPECT_TRUE(fs::is_directory(dir_ / d)) << d;
            continue;
        }
        // Exactly the listed directories, and never the file's own name.
        EXPECT_EQ(entries, row.made.size());
        for (const std::string& d : row.made) EXPECT_TRUE(fs::is_directory(d)) << d;
    }
    // An existing directory is the normal case, not a failure.
    mk_make_parent_dirs("logs/run/x.csv");
    mk_make_parent_dirs("logs/run/x.csv");
    EXPECT_TRUE(fs::is_directory("logs/run"));
}

}  // namespace
