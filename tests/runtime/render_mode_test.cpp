// MOSSKIT_RENDER_MODE is read once, at the render mode's first use, so each
// case runs in a child process (a death test) that sets the variable, parses,
// and reports the mode and prerender flag through its exit status. This
// process itself never touches the render mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mosskit/runtime/options.hpp"
#include "mosskit/runtime/render_mode.hpp"
#include "tests/runtime/test_args.hpp"
#include "tests/runtime/test_env.hpp"

namespace {

// Mode and flag as one exit status: 10 * mode + flag; a failed parse gives 99.
[[noreturn]] void exit_with_state(int parse_result) {
    if (parse_result != 0) std::exit(99);
    std::exit(10 * xf::render_mode_state() + (xf::prerender_state() ? 1 : 0));
}

[[noreturn]] void parse_and_exit(const char* env_mode, const std::vector<std::string>& args) {
    mktest::put_env("MOSSKIT_RENDER_MODE", env_mode);
    mktest::Args a(args);
    MkOptions opts;
    exit_with_state(mk_options_parse(a.argc(), a.argv.data(), "voltrace", "1.0.0", nullptr, {},
                                     {"max_temp_millic", "battery_percent"}, opts));
}

struct Row {
    const char* env;  // null: unset
    std::vector<std::string> args;
    int mode;
    bool prerender;
};

TEST(RenderMode, EnvironmentThenCommandLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Row rows[] = {
        {nullptr, {}, 2, false},
        {"immediate", {}, 0, false},
        {"dirty", {}, 1, false},
        {"retained", {}, 2, false},
        {"prerender", {}, 2, false},  // retained, and only the command line sets the flag
        {"Dirty", {}, 2, false},
        {"IMMEDIATE", {}, 2, false},
        {"", {}, 2, false},
        {"sideways", {}, 2, false},
        // Options that say nothing about rendering leave the variable's mode.
        {"dirty", {"--theme", "nord", "--geometry", "800x600"}, 1, false},
        {"dirty", {"--render-mode", "immediate"}, 0, false},
        {"immediate", {"--render-mode=retained"}, 2, false},
        {"immediate", {"--render-mode", "dirty"}, 1, false},
        {"dirty", {"--prerender"}, 2, true},
        {"immediate", {"--render-mode", "prerender"}, 2, true},
        {nullptr, {"--render-mode", "dirty", "--prerender"}, 2, true},
    };
    for (const Row& row : rows) {
        std::string trace = std::string("MOSSKIT_RENDER_MODE=") + (row.env ? row.env : "(unset)");
        for (const std::string& a : row.args) trace += " " + a;
        SCOPED_TRACE(trace);
        EXPECT_EXIT(parse_and_exit(row.env, row.args),
                    testing::ExitedWithCode(10 * row.mode + (row.prerender ? 1 : 0)), "");
    }
}

// The variable's value at the first read stands for the rest of the run.
[[noreturn]] void change_after_first_use() {
    mktest::set_env("MOSSKIT_RENDER_MODE", "dirty");
    const int first = xf::render_mode_state();
    mktest::set_env("MOSSKIT_RENDER_MODE", "immediate");
    std::exit(first == 1 && xf::render_mode_state() == 1 ? 0 : 1);
}

TEST(RenderMode, ReadOnlyAtFirstUse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(change_after_first_use(), testing::ExitedWithCode(0), "");
}

}  // namespace
