// The Windows side of starting a child with a pipe, by its full path and in
// a job object of its own; windows.h stays in this file.
#include <windows.h>

#include <algorithm>
#include <mutex>

#include "app/power/spawn.hpp"
#include "app/power/wide_path.hpp"

namespace {

// The arguments are plain words; one with a space is quoted, and so is the
// program, which may lie under "C:\Program Files".
std::wstring command_line(const std::wstring& program, const std::vector<std::string>& argv) {
    std::wstring line = L"\"" + program + L"\"";
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        line += L' ';
        line += a.find(' ') == std::string::npos ? widen(a) : L"\"" + widen(a) + L"\"";
    }
    return line;
}

HANDLE open_null(DWORD access, SECURITY_ATTRIBUTES* sa) {
    return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, sa, OPEN_EXISTING, 0, nullptr);
}

HANDLE pipe_of(const SpawnedChild& child) { return reinterpret_cast<HANDLE>(child.pipe); }

// A job whose processes all end when it is closed, so that neither a killed
// child's own children nor any of them after voltrace itself ends live on.
HANDLE make_job() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

// Children started and not yet closed, for kill_running_children. Never
// destroyed: a lane thread left running when the process ends may still end
// a child while static objects go.
struct Running {
    HANDLE process;
    HANDLE job;  // null when the child could not be put in one
};
std::mutex& running_mu() {
    static auto* mu = new std::mutex;
    return *mu;
}
std::vector<Running>& running() {
    static auto* children = new std::vector<Running>;
    return *children;
}
// Set by kill_running_children: the process is ending, and starts no child.
bool& ending() {
    static bool flag = false;
    return flag;
}
void close_process(SpawnedChild& child) {
    {
        std::lock_guard<std::mutex> lock(running_mu());
        std::erase_if(running(), [&](const Running& r) { return r.process == child.process; });
    }
    CloseHandle(child.process);
    child.process = nullptr;
    child.pid = -1;
}

void kill_tree(HANDLE process, HANDLE job) {
    if (!job || !TerminateJobObject(job, 1)) TerminateProcess(process, 1);
}

}  // namespace

Spawned spawn_reader(const std::vector<std::string>& argv, SpawnedChild& child) {
    if (argv.empty()) return Spawned::missing;
    std::wstring program = full_path(argv[0]);
    if (program.empty()) return Spawned::missing;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &sa, 0)) return Spawned::failed;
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
    std::wstring line = command_line(program, argv);
    PROCESS_INFORMATION pi{};
    // The application name is the full path: CreateProcessW then searches
    // nothing, neither the program's nor the current folder. Suspended until
    // it is in its job, so that nothing it starts escapes the job.
    DWORD flags = CREATE_SUSPENDED | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
    BOOL ok = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                             &si.StartupInfo, &pi);
    DWORD error = ok ? 0 : GetLastError();
    if (listed) DeleteProcThreadAttributeList(attributes);
    CloseHandle(write_end);
    if (null_in != INVALID_HANDLE_VALUE) CloseHandle(null_in);
    if (null_err != INVALID_HANDLE_VALUE) CloseHandle(null_err);
    if (!ok) {
        CloseHandle(read_end);
        bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_ACCESS_DENIED ||
                       error == ERROR_BAD_EXE_FORMAT || error == ERROR_INVALID_NAME ||
                       error == ERROR_EXE_MACHINE_TYPE_MISMATCH || error == ERROR_DIRECTORY;
        return missing ? Spawned::missing : Spawned::failed;
    }
    HANDLE job = make_job();
    if (job && !AssignProcessToJobObject(job, pi.hProcess)) {
        // Without a job the child still answers; only its own children
        // could then outlive it.
        CloseHandle(job);
        job = nullptr;
    }
    {
        // Listed before it runs, so that an ending process kills every
        // child it started; once it ends, none runs at all.
        std::lock_guard<std::mutex> lock(running_mu());
        if (ending()) {
            TerminateProcess(pi.hProcess, 1);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
            if (job) CloseHandle(job);
            CloseHandle(read_end);
            return Spawned::failed;
        }
        running().push_back(Running{pi.hProcess, job});
    }
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    child.pid = pi.dwProcessId;
    child.process = pi.hProcess;
    child.job = job;
    child.pipe = reinterpret_cast<long long>(read_end);
    return Spawned::started;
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
    // The job stays: what the child started may still run.
    close_process(child);
    return true;
}

void end_child(SpawnedChild& child) {
    if (child.process) {
        kill_tree(child.process, child.job);
        WaitForSingleObject(child.process, 1000);
        close_process(child);
    }
    if (child.job) {
        TerminateJobObject(child.job, 1);  // a collected child's own children
        CloseHandle(child.job);
        child.job = nullptr;
    }
    if (child.pipe && child.pipe != -1) CloseHandle(pipe_of(child));
    child.pipe = -1;
}

void kill_running_children() {
    std::lock_guard<std::mutex> lock(running_mu());
    ending() = true;
    for (const Running& r : running()) kill_tree(r.process, r.job);
}
