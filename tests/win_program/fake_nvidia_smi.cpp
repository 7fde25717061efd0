// Stands in for nvidia-smi on the Windows PATH. Answers only the power query
// voltrace sends, with the first line of watts.txt beside this program; with
// no such file it fails the way a missing driver does (no output, status 9).
// A line on stderr shows whether the caller's redirection hides it.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::fprintf(stderr, "fake nvidia-smi: this line belongs on stderr\n");
    if (argc != 3 || std::strcmp(argv[1], "--query-gpu=power.draw") != 0 ||
        std::strcmp(argv[2], "--format=csv,noheader,nounits") != 0) {
        std::printf("unexpected arguments\n");
        return 2;
    }
    wchar_t self[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"watts.txt";
    FILE* f = _wfopen(path.c_str(), L"r");
    if (!f) return 9;
    char line[64] = "";
    bool got = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!got) return 9;
    std::fputs(line, stdout);
    return 0;
}
