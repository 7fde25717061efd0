// This process's resident memory, from /proc.
#include <cstdio>
#include <unistd.h>

#include "tests/support/memory.hpp"

namespace mktest {

long long resident_bytes() {
    long long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    int n = std::fscanf(f, "%lld %lld", &pages, &resident);
    std::fclose(f);
    return n == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

}  // namespace mktest
