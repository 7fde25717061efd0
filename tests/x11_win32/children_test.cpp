/*
 * Runs real child processes against the registry that keeps one process handle for each process
 * id. A test starts the helper and hands its handle to mk_win32_register_child, which takes
 * ownership of it, then polls with mk_win32_child_exited. That returns 0 while the child seems to
 * run, the id once it is collected and removed, and -1 for an id that is not registered. Where a
 * test must watch a process independently of the registry, it makes a duplicate handle first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "x11_win32/internal.hpp"

namespace {

// A null process marks a failed start. Otherwise the receiver owns the handle and must register it
// or close it.
struct Child {
    int pid = 0;
    HANDLE process = nullptr;
};

// Starts the helper next to this test executable with the given arguments.
Child start_helper(const std::wstring& arguments) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    // Keeps everything up to and including the last separator, so the helper is found beside this
    // executable whatever the current directory is.
    path.resize(path.find_last_of(L"\\/") + 1);
    // Joining it to an empty wide literal turns the literal that CHILD_HELPER expands to into a
    // wide one.
    path += L"" CHILD_HELPER;
    // The quotes keep a path with spaces together as argv[0]. The string must be writable, because
    // CreateProcessW may modify its command line.
    std::wstring command = L"\"" + path + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
        return {};
    CloseHandle(pi.hThread);
    return {static_cast<int>(pi.dwProcessId), pi.hProcess};
}

HANDLE duplicate(HANDLE h) {
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    return copy;
}

// Polls until the registry reports something other than "still running", for
// at most five seconds.
int collect(int pid, int* status) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int result = 0;
    while ((result = mk_win32_child_exited(pid, status)) == 0 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Still 0 if the time ran out, so the caller's comparison with the pid fails instead of the
    // test hanging.
    return result;
}

TEST(ChildrenTest, ARunningChildIsPolledThenKilledAndCollected) {
    Child child = start_helper(L"wait");
    ASSERT_NE(child.process, nullptr);
    mk_win32_register_child(child.pid, child.process);

    int status = 77;
    EXPECT_EQ(mk_win32_child_exited(child.pid, &status), 0);
    EXPECT_EQ(status, 77);  // untouched while running
    EXPECT_EQ(mk_win32_child_exited(child.pid, nullptr), 0);

    // Killing only ends the process. The entry has to stay until a poll has fetched the exit code,
    // which is 1 for a killed child.
    EXPECT_EQ(mk_win32_kill_child(child.pid), 0);
    EXPECT_EQ(layer().children.count(child.pid), 1u);  // kept for collection
    EXPECT_EQ(collect(child.pid, &status), child.pid);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(layer().children.count(child.pid), 0u);
    EXPECT_EQ(mk_win32_child_exited(child.pid, &status), -1);  // already collected
}

TEST(ChildrenTest, ExitStatusIsTheLowByte) {
    struct Case {
        const wchar_t* code;
        int status;
    };
    // 256 is 0x100 and 511 is 0x1FF, so their low bytes are 0 and 255.
    for (const Case& c : {Case{L"3", 3}, Case{L"256", 0}, Case{L"511", 255}, Case{L"0", 0}}) {
        SCOPED_TRACE(c.status);
        Child child = start_helper(std::wstring(L"exit ") + c.code);
        ASSERT_NE(child.process, nullptr);
        mk_win32_register_child(child.pid, child.process);
        int status = -1;
        EXPECT_EQ(collect(child.pid, &status), child.pid);
        EXPECT_EQ(status, c.status);
    }
}

// 259 is STILL_ACTIVE, the code GetExitCodeProcess also gives for a process that has not ended, so
// the poll keeps answering 0 and leaves the status alone.
TEST(ChildrenTest, ExitCode259LooksRunningForEver) {
    Child child = start_helper(L"exit 259");
    ASSERT_NE(child.process, nullptr);
    HANDLE watch = duplicate(child.process);
    mk_win32_register_child(child.pid, child.process);
    ASSERT_EQ(WaitForSingleObject(watch, 5000), WAIT_OBJECT_0);  // it has ended
    int status = -7;
    EXPECT_EQ(mk_win32_child_exited(child.pid, &status), 0);
    EXPECT_EQ(status, -7);
    CloseHandle(watch);
}

TEST(ChildrenTest, ASecondRegistrationReplacesAndReleasesTheFirstHandle) {
    Child child = start_helper(L"wait");
    ASSERT_NE(child.process, nullptr);
    // Two handles with different values for one process: the first can be seen to close while the
    // second still reaches the child.
    HANDLE first = duplicate(child.process);
    mk_win32_register_child(child.pid, first);
    mk_win32_register_child(child.pid, child.process);
    EXPECT_EQ(layer().children.at(child.pid), child.process);
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(first, &flags));  // the registry closed it
    mk_win32_register_child(child.pid, child.process);   // the same handle again stays open
    EXPECT_TRUE(GetHandleInformation(child.process, &flags));

    EXPECT_EQ(mk_win32_kill_child(child.pid), 0);
    int status = -1;
    EXPECT_EQ(collect(child.pid, &status), child.pid);
    EXPECT_EQ(status, 1);
}

TEST(ChildrenTest, UnregisteredProcessesCanBeKilledButNotPolled) {
    Child child = start_helper(L"wait");
    ASSERT_NE(child.process, nullptr);
    int status = 5;
    EXPECT_EQ(mk_win32_child_exited(child.pid, &status), -1);
    EXPECT_EQ(status, 5);
    // Killing works from the process id alone, whereas polling needs a registry entry.
    EXPECT_EQ(mk_win32_kill_child(child.pid), 0);
    ASSERT_EQ(WaitForSingleObject(child.process, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(child.process, &code);
    EXPECT_EQ(code, 1u);
    // This handle was not registered, so it still belongs to the test.
    CloseHandle(child.process);

    // Process ids are multiples of four, so this one never names a process.
    EXPECT_EQ(mk_win32_kill_child(0x7FFFFFF1), -1);
    EXPECT_EQ(mk_win32_child_exited(0x7FFFFFF1, nullptr), -1);
    EXPECT_EQ(mk_win32_child_exited(-1, nullptr), -1);
}

}  // namespace
