/*
 * Lists a directory and sorts it by splitting each name into a prefix and a trailing number;
 * prefix, number and whole name are compared in that order.
 */
#include "app/power/directory.hpp"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>

namespace {

// Splits "card10" into "card" and 10; a name without trailing digits has -1.
std::pair<std::string, long long> split_number(const std::string& name) {
    std::size_t end = name.size();
    std::size_t start = end;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
    // Eighteen digits fit a long long; with a longer run the whole name becomes the prefix and
    // compares as text.
    if (start == end || end - start > 18) return {name, -1};
    return {name.substr(0, start), std::atoll(name.c_str() + start)};
}

}  // namespace

bool numeric_order(const std::string& a, const std::string& b) {
    auto [pa, na] = split_number(a);
    auto [pb, nb] = split_number(b);
    if (pa != pb) return pa < pb;
    // A bare "card" carries -1 and so goes before "card0".
    if (na != nb) return na < nb;
    return a < b;  // "card01" and "card1"
}

std::vector<std::string> directory_entries(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end(), numeric_order);
    return names;
}
