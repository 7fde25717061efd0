// The Windows side of starting a child with a pipe; windows.h stays in this file.
#include <windows.h>

#include <algorithm>
#include <mutex>

#include "app/power/spawn.hpp"

namespace {

std::wstring widen(const std::string& s) {
    int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
    std::wstring w(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, w.data(), n);
    return w;
}

// The arguments are plain words; one with a space is quoted.
std::wstring command_line(const std::vector<std::string>& argv) {
    std::wstring line;
    for (const std::string& a : argv) {
        if (!line.empty()) line += L' ';
        line += a.find(' ') == std::string::npos ? widen(a) : L"\"" + widen(a) + L"\"";
    }
    return line;
}

HANDLE open_null(DWORD access, SECURITY_ATTRIBUTES* sa) {
    return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, sa, OPEN_EXISTING, 0, nullptr);
}

HANDLE pipe_of(const SpawnedChild& child) { return reinterpret_cast<HANDLE>(child.pipe); }

// Children started and not yet closed, for kill_running_children.
std::mutex& running_mu() {
    static std::mutex mu;
    return mu;
}
std::vector<HANDLE>& running() {
    static std::vector<HANDLE> handles;
    return handles;
}
void close_process(SpawnedChild& child) {
    {
        std::lock_guard<std::mutex> lock(running_mu());
        std::erase(running(), static_cast<HANDLE>(child.process));
    }
    CloseHandle(child.process);
    child.process = nullptr;
    child.pid = -1;
}

}  // namespace

bool spawn_reader(const std::vector<std::string>& argv, SpawnedChild& child) {
    if (argv.empty()) return false;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &sa, 0)) return false;
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE null_in = open_null(GENERIC_READ, &sa);
    HANDLE null_err = open_null(GENERIC_WRITE, &sa);

    // Only these three handles reach the child, whatever else is inheritable.
    HANDLE inherit[] = {null_in, write_end, null_err};
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    bool listed = InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
                  UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit,
                                            sizeof inherit, nullptr, nullptr);
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = null_in;
    si.StartupInfo.hStdOutput = write_end;
    si.StartupInfo.hStdError = null_err;
    si.lpAttributeList = listed ? attributes : nullptr;
    std::wstring line = command_line(argv);
    PROCESS_INFORMATION pi{};
    BOOL ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                             listed ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr, nullptr,
                             &si.StartupInfo, &pi);
    if (listed) DeleteProcThreadAttributeList(attributes);
    CloseHandle(write_end);
    if (null_in != INVALID_HANDLE_VALUE) CloseHandle(null_in);
    if (null_err != INVALID_HANDLE_VALUE) CloseHandle(null_err);
    if (!ok) {
        CloseHandle(read_end);
        return false;
    }
    CloseHandle(pi.hThread);
    {
        std::lock_guard<std::mutex> lock(running_mu());
        running().push_back(pi.hProcess);
    }
    child.pid = pi.dwProcessId;
    child.process = pi.hProcess;
    child.pipe = reinterpret_cast<long long>(read_end);
    return true;
}

long read_available(SpawnedChild& child, char* buf, unsigned long size) {
    if (!child.pipe || child.pipe == -1) return 0;
    DWORD avail = 0;
    // An anonymous pipe cannot be read without blocking: look first.
    if (!PeekNamedPipe(pipe_of(child), nullptr, 0, nullptr, &avail, nullptr)) return 0;
    if (avail == 0) return -1;
    DWORD got = 0;
    if (!ReadFile(pipe_of(child), buf, std::min<DWORD>(avail, size), &got, nullptr)) return 0;
    return static_cast<long>(got);
}

void wait_for_child(SpawnedChild& child, int timeout_ms) {
    // An anonymous pipe cannot be waited on; the process can. Output written
    // meanwhile waits in the pipe for the next look.
    if (child.process) {
        WaitForSingleObject(child.process, static_cast<DWORD>(std::max(timeout_ms, 0)));
    } else {
        Sleep(static_cast<DWORD>(std::max(timeout_ms, 0)));
    }
}

bool child_ended(SpawnedChild& child, int& status) {
    if (!child.process) return true;
    if (WaitForSingleObject(child.process, 0) != WAIT_OBJECT_0) return false;
    DWORD code = 0;
    status = GetExitCodeProcess(child.process, &code) ? static_cast<int>(code) : -1;
    close_process(child);
    return true;
}

void end_child(SpawnedChild& child) {
    if (child.process) {
        TerminateProcess(child.process, 1);
        WaitForSingleObject(child.process, 1000);
        close_process(child);
    }
    if (child.pipe && child.pipe != -1) CloseHandle(pipe_of(child));
    child.pipe = -1;
}

void kill_running_children() {
    std::lock_guard<std::mutex> lock(running_mu());
    for (HANDLE process : running()) TerminateProcess(process, 1);
}
