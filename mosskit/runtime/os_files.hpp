// The few file operations whose spelling differs between POSIX and Win32:
// opening without handing the descriptor to child processes, an exclusive
// advisory lock, and replacing a file by a finished one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>

// open() with flags (O_RDWR, O_CREAT, ...) plus close-on-exec (POSIX) or
// no-inherit and binary mode (Windows). mode: permission bits for a new file.
int mk_open_private(const char* path, int flags, int mode = 0666);

// fopen() whose descriptor child processes do not inherit; mode "r", "rb" ...
std::FILE* mk_fopen_private(const char* path, const char* mode);

// Takes the exclusive lock on the descriptor's file without waiting. Every
// process that locks the same file is kept out while it is held; the data
// stay readable and writable for them meanwhile.
enum class MkLock {
    taken,
    held,         // by another descriptor or process
    unsupported,  // the file system has no locks
};
MkLock mk_try_lock_file(int fd);
void mk_unlock_file(int fd);

// Cuts the file back to size bytes.
bool mk_truncate_file(int fd, std::int64_t size);
// The file's size in bytes, or -1.
std::int64_t mk_file_size(int fd);

// Renames from onto to, replacing an existing file. On failure returns false
// with the system's reason in reason.
bool mk_replace_file(const std::string& from, const std::string& to, std::string& reason);

// Whether path names something other than a regular file; kind says what
// ("FIFO", "socket", "character device", ...). False when it does not exist.
bool mk_is_special_file(const std::string& path, std::string& kind);
// The same for an open descriptor.
bool mk_fd_is_special(int fd, std::string& kind);
// Whether the descriptor is open on a regular file.
bool mk_fd_is_regular(int fd);

// Creates one directory (the umask decides its permissions on POSIX); true
// when it was created now.
bool mk_make_dir(const std::string& dir);
// Removes an empty directory; quietly does nothing otherwise.
void mk_remove_dir(const std::string& dir);

// Writes all n bytes, continuing after short writes. On failure returns
// false with errno set; some bytes may have reached the file.
bool mk_write_all(int fd, const char* data, std::size_t n);

// A process-unique suffix for temporary file names.
std::string mk_temp_suffix();
