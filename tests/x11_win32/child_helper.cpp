// A child process for the registry tests: "exit N" ends at once with code N,
// anything else waits a minute to be killed.
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "exit") == 0)
        ExitProcess(static_cast<UINT>(std::strtoul(argv[2], nullptr, 10)));
    Sleep(60000);
    return 0;
}
