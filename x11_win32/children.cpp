// Child processes by process id, in the manner of waitpid(WNOHANG) and kill.
#include "x11_win32/internal.hpp"

void mk_win32_register_child(int pid, void* process_handle) {
    Lock lock(layer().mu);
    auto [entry, added] = layer().children.try_emplace(pid, process_handle);
    if (added) return;
    // The registry owns what it holds: a replaced handle would leak.
    if (entry->second != process_handle) CloseHandle(entry->second);
    entry->second = process_handle;
}

int mk_win32_child_exited(int pid, int* status) {
    Lock lock(layer().mu);
    auto entry = layer().children.find(pid);
    if (entry == layer().children.end()) return -1;
    DWORD code = 0;
    if (!GetExitCodeProcess(entry->second, &code)) return -1;
    // A child that really exits with 259 stays "running" for ever: Windows
    // reports that code for live processes too.
    if (code == STILL_ACTIVE) return 0;
    if (status) *status = static_cast<int>(code & 0xFF);
    CloseHandle(entry->second);
    layer().children.erase(entry);
    return pid;
}

int mk_win32_kill_child(int pid) {
    Lock lock(layer().mu);
    auto entry = layer().children.find(pid);
    // A registered child keeps its entry, so that its exit can still be collected.
    if (entry != layer().children.end()) return TerminateProcess(entry->second, 1) ? 0 : -1;
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (!process) return -1;
    const bool killed = TerminateProcess(process, 1) != 0;
    CloseHandle(process);
    return killed ? 0 : -1;
}
