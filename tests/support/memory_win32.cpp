// This process's resident memory: its working set.
#include <windows.h>
#include <psapi.h>

#include "tests/support/memory.hpp"

namespace mktest {

long long resident_bytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    return static_cast<long long>(counters.WorkingSetSize);
}

}  // namespace mktest
