#include "app/console.hpp"

#include <cstdio>

#include "mosskit/runtime/service.hpp"

void print_console(const Snapshot& snapshot) {
    if (snapshot.console.empty()) return;
    for (const std::string& line : snapshot.console) std::printf("%s\n", line.c_str());
    mk_flush_stdout();
}
