/*
 * Runs promtool through the shell on an exposition body and hands back its exit status and its
 * printed text. Each check writes the body into its own scratch directory, redirects promtool's
 * output to a file there, and reads that file before the directory is removed. Callers ask first
 * whether promtool can be run at all.
 */
#include "tests/metrics/promtool.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace mktest {

namespace {

namespace fs = std::filesystem;

// A scratch directory for one call, removed after it.
class Scratch {
public:
    Scratch() {
        char tmpl[] = "/tmp/voltrace-promtool-XXXXXX";
        if (mkdtemp(tmpl)) dir_ = tmpl;
    }
    ~Scratch() {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    std::string file(const char* name, const std::string& text) const {
        // The temporary stream is closed when this statement ends, so the text is on disk before a
        // command reads it.
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }

private:
    fs::path dir_;
};

// The order of the redirections matters: standard error joins the file only because standard
// output already points there. A command that did not exit normally gives -1, which differs from
// every exit status.
int run(const std::string& command, const Scratch& scratch, std::string& said) {
    std::string out = scratch.path("said.txt");
    int status = std::system((command + " >" + out + " 2>&1").c_str());
    std::ifstream f(out);
    said.assign(std::istreambuf_iterator<char>(f), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool promtool_available(std::string& why) {
    if (std::system("promtool --version >/dev/null 2>&1") == 0) return true;
    why = "promtool not found: scripts/deps.sh test installs Debian's prometheus";
    return false;
}

int promtool_lint(const std::string& body, std::string& said) {
    Scratch scratch;
    return run("promtool check metrics < " + scratch.file("body.prom", body), scratch, said);
}

int promtool_parse_openmetrics(const std::string& body, std::string& said) {
    std::istringstream in(body);
    // Comment lines, # EOF among them, pass unchanged, while a sample line such as "x 1" becomes
    // "x 1 1700000000".
    std::string line, stamped;
    while (std::getline(in, line)) stamped += line + (line[0] == '#' ? "" : " 1700000000") + "\n";
    Scratch scratch;
    return run("promtool tsdb create-blocks-from openmetrics " + scratch.file("body.om", stamped) + " " +
                   scratch.path("blocks"),
               scratch, said);
}

}  // namespace mktest
