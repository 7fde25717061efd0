// An argv for the options parser: "voltrace" at index 0, then the words.
#pragma once

#include <string>
#include <vector>

namespace mktest {

struct Args {
    std::vector<std::string> words;
    std::vector<char*> argv;

    explicit Args(std::vector<std::string> args) : words(std::move(args)) {
        words.insert(words.begin(), "voltrace");
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
};

}  // namespace mktest
