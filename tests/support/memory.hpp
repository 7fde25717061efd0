// This process's memory, for tests that check it does not grow.
#pragma once

namespace mktest {

// Resident memory (the working set on Windows), bytes; -1 when unknown.
long long resident_bytes();

}  // namespace mktest
