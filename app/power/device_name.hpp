// A device's name as the driver or vendor library gives it, made safe to
// print: it goes to the terminal, the legend and the log.
#pragma once

#include <string>
#include <string_view>

// name with every control character (C0, DEL, C1) and every byte that is not
// part of well-formed UTF-8 replaced by "?", so that no escape sequence in a
// name reaches a terminal.
std::string printable_name(std::string_view name);
