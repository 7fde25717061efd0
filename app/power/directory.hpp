// Directory listings in the order a person counts: card2 before card10.
#pragma once

#include <string>
#include <vector>

// True when a goes before b: the same prefix compared by its trailing number.
bool numeric_order(const std::string& a, const std::string& b);

// The names in dir, hidden ones ("." first) left out, in numeric order; empty
// when dir cannot be opened. The kernel promises no order of its own.
std::vector<std::string> directory_entries(const std::string& dir);
