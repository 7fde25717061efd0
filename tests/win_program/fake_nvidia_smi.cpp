// Stands in for nvidia-smi.exe on the Windows PATH. Answers only the power
// query voltrace sends, as told by files beside this program:
//   watts.txt   printed as it is, exit status 0 (status.txt: another status)
//   sleep.txt   seconds to sleep before anything else (a wedged driver)
//   forever     prints "x" without a newline until it is killed
// With no watts.txt it fails the way a missing driver does (no output,
// status 9). Each run appends its process id to runs.txt. A line on stderr
// shows whether the caller's redirection hides it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::wstring beside(const wchar_t* name) {
    wchar_t self[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

std::string text_of(const wchar_t* name, bool& found) {
    FILE* f = _wfopen(beside(name).c_str(), L"rb");
    found = f != nullptr;
    std::string text;
    if (!f) return text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::fprintf(stderr, "fake nvidia-smi: this line belongs on stderr\n");
    if (FILE* runs = _wfopen(beside(L"runs.txt").c_str(), L"a")) {
        std::fprintf(runs, "%lu\n", GetCurrentProcessId());
        std::fclose(runs);
    }
    if (argc != 3 || std::strcmp(argv[1], "--query-gpu=power.draw") != 0 ||
        std::strcmp(argv[2], "--format=csv,noheader,nounits") != 0) {
        std::printf("unexpected arguments\n");
        return 2;
    }
    bool found = false;
    std::string sleep = text_of(L"sleep.txt", found);
    if (found) Sleep(static_cast<DWORD>(std::atof(sleep.c_str()) * 1000));
    text_of(L"forever", found);
    while (found) {
        std::fputs("x", stdout);
        std::fflush(stdout);
    }
    std::string watts = text_of(L"watts.txt", found);
    if (!found) return 9;
    std::fwrite(watts.data(), 1, watts.size(), stdout);
    std::string status = text_of(L"status.txt", found);
    return found ? std::atoi(status.c_str()) : 0;
}
