// This process's memory, for tests that check it does not grow.
#pragma once

namespace mktest {

// Resident memory (the working set on Windows), bytes; -1 when unknown.
long long resident_bytes();

// AddressSanitizer keeps freed memory in its quarantine, resident, for a
// while: growth then tells nothing about what a program keeps.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentMemoryShowsGrowth = false;
#else
inline constexpr bool kResidentMemoryShowsGrowth = true;
#endif

}  // namespace mktest
