// Stands in for nvidia-smi.exe, which voltrace starts by its full path from
// the system folder. Answers only the power query voltrace sends, as told by
// files in the folder FAKE_SMI_DIR names (else the one beside this program):
//   watts.txt   printed as it is, exit status 0 (status.txt: another status)
//   sleep.txt   seconds to sleep before anything else (a wedged driver)
//   sleep_once.txt  the same for the next run only, which removes it
//   forever     prints "x" without a newline until it is killed
//   helper      first starts a copy of itself that inherits the output and
//               sleeps a minute (a helper process left holding the pipe)
// With no watts.txt it fails the way a missing driver does (no output,
// status 9). Each run appends its process id to runs.txt, a helper its own
// to helpers.txt. A line on stderr shows whether the caller's redirection
// hides it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::wstring self_path() {
    wchar_t self[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::wstring(self, n);
}

std::wstring beside(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"FAKE_SMI_DIR", dir, MAX_PATH);
    if (n > 0 && n < MAX_PATH) return std::wstring(dir, n) + L"\\" + name;
    std::wstring path = self_path();
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

void append_pid(const wchar_t* file) {
    if (FILE* f = _wfopen(beside(file).c_str(), L"a")) {
        std::fprintf(f, "%lu\n", GetCurrentProcessId());
        std::fclose(f);
    }
}

// A copy of this program with the argument --hold and this one's handles.
void start_helper() {
    std::wstring self = self_path();
    std::wstring line = L"\"" + self + L"\" --hold";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // Until the helper has written its id, so a test can look for it.
    for (int i = 0; i < 500 && GetFileAttributesW(beside(L"helpers.txt").c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(10);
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
    if (argc == 2 && std::strcmp(argv[1], "--hold") == 0) {
        append_pid(L"helpers.txt");
        Sleep(60000);
        return 0;
    }
    std::fprintf(stderr, "fake nvidia-smi: this line belongs on stderr\n");
    append_pid(L"runs.txt");
    if (argc != 3 || std::strcmp(argv[1], "--query-gpu=power.draw") != 0 ||
        std::strcmp(argv[2], "--format=csv,noheader,nounits") != 0) {
        std::printf("unexpected arguments\n");
        return 2;
    }
    bool found = false;
    text_of(L"helper", found);
    if (found) start_helper();
    std::string once = text_of(L"sleep_once.txt", found);
    if (found) {
        _wremove(beside(L"sleep_once.txt").c_str());
        Sleep(static_cast<DWORD>(std::atof(once.c_str()) * 1000));
    }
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
