// The common options: every argument row, the messages and result codes, the
// usage text, the theme list, MOSSKIT_THEME, and the design a theme switches on.
// The render mode's MOSSKIT_RENDER_MODE side is in render_mode_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mosskit/runtime/options.hpp"
#include "mosskit/runtime/render_mode.hpp"
#include "tests/runtime/test_args.hpp"
#include "tests/runtime/test_env.hpp"
#include "tests/support/usage_text.hpp"
#include "tests/support/x_session.hpp"

namespace {

// Must stay above the strings built from it: usage_lines reads it while they are initialised at
// program start, and initialisation follows the order of definition.
const char* const kUsage = mktest::kUsageText;

// The lines of the golden usage text from the one starting with `from` to
// the one before the one starting with `to` (the end when empty).
std::string usage_lines(const std::string& from, const std::string& to) {
    // Searching for the line end together with the text makes only the start of a line match, and
    // the + 1 then steps over that line end. For "a\nb\nc\n", from "b" to "c" gives begin 2 and
    // end 4, so the result is "b\n" with its own line end. The very first line of the text has no
    // line end before it and cannot be used as `from`.
    const std::string text = kUsage;
    const std::size_t begin = text.find("\n" + from) + 1;
    // The search starts at begin, so an earlier line that also starts with `to` does not count.
    // With an empty `to`, the length passed to substr is larger than what is left, and substr
    // stops at the end of the text.
    const std::size_t end = to.empty() ? std::string::npos : text.find("\n" + to, begin) + 1;
    return text.substr(begin, end - begin);
}

// The common options without log columns: the golden text's block down to
// --prerender, then the line saying logging is not offered.
const std::string kUsageNoLogging = "usage: tool [common options] [app options]\n" +
                                    usage_lines("common options:", "  --logging FILE.csv") +
                                    "  --logging/--interval   not supported by this app: one-shot file/content\n"
                                    "operation, no sampled state (see README)\n";

// Compared byte for byte, so the column padding, the order of the themes and the final line end
// all matter. The same text is expected on stdout for a bare --theme and on stderr after an
// unknown theme.
const char kThemeList[] =
    "Available themes (--theme <name> or MOSSKIT_THEME=<name>):\n"
    "  github-dark          GitHub Primer dark; most-installed VS Code color theme family. (dark)\n"
    "  one-dark             Atom One Dark blue-grey dark theme. (dark)\n"
    "  dracula              Dark purple-grey with candy-bright pink, purple, green and cyan. (dark)\n"
    "  monokai              Sublime-era olive-black with hot pink, lime and orange. (dark)\n"
    "  tokyo-night          Deep blue-black city-night palette with neon blue and violet. (dark)\n"
    "  catppuccin-mocha     Soothing pastel dark flavour of Catppuccin. (dark)\n"
    "  nord                 Arctic north-bluish polar-night and frost palette. (dark)\n"
    "  solarized-dark       CIELAB-designed low-contrast teal-on-navy classic. (dark)\n"
    "  gruvbox-dark         Warm retro-groove browns, cream, mustard and orange. (dark)\n"
    "  github-light         GitHub Primer light; familiar white and blue-grey. (light)\n"
    "  catppuccin-latte     Pastel light flavour of Catppuccin. (light)\n"
    "  solarized-light      Ink-on-cream Solarized counterpart sharing the accent set. (light)\n";

// voltrace's own part of the usage text (from the golden text, without its
// last line end) and its log columns.
const std::string kAppHelpText = [] {
    // The block ends just before "common options:" and so carries a line end. It is taken off here
    // because the usage text supplies that one itself; expected_stderr likewise adds a "\n" after
    // kAppHelp.
    std::string block = usage_lines("app options:", "common options:");
    block.pop_back();
    return block;
}();
// Borrows the buffer of kAppHelpText, so it has to be defined after that string. The string is
// const and lives until the program ends, which keeps the pointer valid for all tests.
const char* const kAppHelp = kAppHelpText.c_str();
// These names must agree with the header shown in the golden usage text, in the same order. An
// empty list in their place is how run_parse presents an application without logging.
const std::vector<std::string> kLogColumns = {"max_temp_millic", "battery_percent", "gpu_watts", "all_gpus_watts",
                                              "gpu_energy_wh"};

// A render mode no parse produces: it shows the parser left the mode alone.
constexpr int kModeUntouched = -7;

// A wrong id yields null, which a Row would take to mean "no theme expected". The recorded failure
// keeps such a typing mistake from passing as a valid expectation, while the test carries on.
const MkTheme* theme(const char* id) {
    const MkTheme* t = mktest::theme_named(id);
    if (!t) ADD_FAILURE() << "no theme " << id;
    return t;
}

// Gives null a printable name, so two themes can be compared with EXPECT_STREQ whether or not
// either exists, and a mismatch reads as for example "nord" against "(none)".
const char* id_of(const MkTheme* t) { return t != nullptr ? t->id : "(none)"; }

// What one parse produced: its result code and everything it wrote to each stream.
struct Parsed {
    int result;
    std::string out;
    std::string err;
};

// Runs the parser the way voltrace does, unless the row says otherwise.
Parsed run_parse(const std::vector<std::string>& args, MkOptions& opts, bool logging = true,
                 const std::vector<std::string>& app_options = {}) {
    // Held in a named variable because the argument count and the argument array both come from it
    // and have to last through the call below.
    mktest::Args a(args);
    // Both captures start before the parse and both are collected before returning. GoogleTest
    // allows only one active capture per stream, so leaving one open would break the next call;
    // collecting them here also lets the caller's failure messages reach the terminal.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // `opts` is the caller's own object, not a local one, because a successful parse records its
    // address; SuccessRecordsWhatTheServicesNeed checks this.
    const int result = mk_options_parse(a.argc(), a.argv.data(), "voltrace", "1.0.0", kAppHelp, app_options,
                                        logging ? kLogColumns : std::vector<std::string>{}, opts);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {result, out, err};
}

// The parser's state is process-wide: every case starts from the same place.
class OptionsTest : public testing::Test {
protected:
    // GoogleTest calls this once per test, but the table tests also call it at the start of every
    // row. A new piece of process-wide state that the parser sets needs a reset here, or one row's
    // outcome will leak into the next.
    void SetUp() override {
        mktest::unset_env("MOSSKIT_THEME");
        mktest::unset_env("MOSSKIT_ROUNDED");
        mk_theme_active_ref() = nullptr;
        xf::design_ref() = xf::Design{};
        xf::render_mode_state() = kModeUntouched;
        xf::prerender_state() = false;
    }
    // Environment variables outlive the fixture, so they are cleared for whatever test runs next
    // in this process.
    void TearDown() override {
        mktest::unset_env("MOSSKIT_THEME");
        mktest::unset_env("MOSSKIT_ROUNDED");
    }
};

// The kind of outcome settles both streams. expected_stdout knows the first three texts and
// expected_stderr the two errors; each returns an empty string for the other kinds. Every row
// therefore also checks that nothing was written to the wrong stream.
enum class Out {
    nothing,
    help,          // usage on stdout
    version,       // "voltrace 1.0.0" on stdout
    theme_list,    // the list on stdout
    option_error,  // "error: <detail>" and the usage on stderr
    theme_error,   // "error: unknown theme '<detail>'" and the list on stderr
};

// A row names only what differs from the defaults: {.args = {}} expects result 0, two silent
// streams, default options, no theme and untouched render state. Designated initialisers must
// follow the order of declaration, so moving a field here can stop the table from compiling.
struct Row {
    std::vector<std::string> args;
    // The rows use 0 for a successful parse, 1 when an informational option ended it and 2 for an
    // error.
    int result = 0;
    Out out = Out::nothing;
    // The part of the message that varies, used only by the two error kinds. For an unknown theme
    // it is just the id, and it may be empty, as with "--theme=".
    std::string detail{};
    // Checked for failing rows too. Options read before the error keep their values: "--fullscreen
    // --geometry 1x1" fails, yet fullscreen is expected to be true.
    MkOptions want{};
    // Stays null when the parse fails, even if a valid theme came first: "--theme nord --theme
    // bogus" must not leave nord active.
    const MkTheme* theme = nullptr;  // the active theme the parse leaves
    // The rows expect 0 for immediate, 1 for dirty and 2 for retained. Prerendering has no number
    // of its own: it is mode 2 together with the prerender flag below.
    int mode = kModeUntouched;
    bool prerender = false;
    const char* env_theme = nullptr;  // MOSSKIT_THEME; null = unset
    bool logging = true;              // false: an application without log columns
    std::vector<std::string> app_options{};
};

std::string expected_stdout(const Row& row) {
    switch (row.out) {
        case Out::help: return kUsage;
        case Out::version: return "voltrace 1.0.0\n";
        case Out::theme_list: return kThemeList;
        default: return "";
    }
}

std::string expected_stderr(const Row& row) {
    // Without log columns: voltrace's first two lines, then the logging-free block.
    const std::string no_logging = kUsageNoLogging.substr(kUsageNoLogging.find('\n') + 1);
    // Without log columns the logging lines differ, so the golden text cannot be used whole. The
    // expected text is put together as the voltrace usage line, its application options with the
    // line end restored, and then the common block of kUsageNoLogging without that text's own
    // "usage: tool" line.
    const std::string usage = row.logging ? std::string(kUsage)
                                          : "usage: voltrace [common options] [app options]\n" +
                                                std::string(kAppHelp) + "\n" + no_logging;
    // An option error is followed by the whole usage text, an unknown theme by the theme list
    // instead.
    switch (row.out) {
        case Out::option_error: return "error: " + row.detail + "\n" + usage;
        case Out::theme_error: return "error: unknown theme '" + row.detail + "'\n" + kThemeList;
        default: return "";
    }
}

// Compares field by field so that a failure names the option that differs. A field added to
// MkOptions goes unchecked in all rows until it gets a line here. The interval is compared
// exactly, which suits values such as 0.5 and 12 that a double holds without rounding.
void expect_options(const MkOptions& got, const MkOptions& want) {
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.fullscreen, want.fullscreen);
    EXPECT_EQ(got.screenshot, want.screenshot);
    EXPECT_EQ(got.verbosity, want.verbosity);
    EXPECT_EQ(got.logging, want.logging);
    EXPECT_EQ(got.interval, want.interval);
    EXPECT_EQ(got.render_mode, want.render_mode);
    EXPECT_EQ(got.prerender, want.prerender);
    EXPECT_EQ(got.rest, want.rest);
}

// The brackets make empty arguments and argument borders visible in a failure message: {"--theme",
// "nord"} becomes "[--theme][nord]", and "--screenshot=" stays distinct from "--screenshot"
// followed by a value.
std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += "[" + a + "]";
    return text;
}

// Each row is parsed from a clean state, and then the result, both streams, the options and the
// process-wide state are compared. The checks do not stop at the first mismatch, so one run shows
// every difference in every row.
TEST_F(OptionsTest, EveryArgumentRow) {
    // Looked up before the table so that the rows can hold the pointers; a missing theme is
    // reported by theme() before any row runs.
    const MkTheme* nord = theme("nord");
    const MkTheme* dracula = theme("dracula");
    // Limits are tried from both sides: 200x150 and 7680x4320 pass, while 199, 149, 7681 and 4321
    // fail. The two huge sizes are 2^32 + 800 and 2^32 + 600, which cut to 32 bits would read as
    // an acceptable 800 and 600. An application option listed with a final "=" matches only with a
    // value attached, so "--level=" admits "--level=3" but not "--level". After "--logic"
    // everything goes to rest unread, even "--help". "--prerender" overrides the mode of an
    // earlier "--render-mode immediate", though the option text keeps "immediate".
    const Row rows[] = {
        {.args = {}},
        // Informational options stop at once; nothing after them is examined.
        {.args = {"--help"}, .result = 1, .out = Out::help},
        {.args = {"-h", "--bogus"}, .result = 1, .out = Out::help},
        {.args = {"--version", "--geometry", "1x1"}, .result = 1, .out = Out::version},
        {.args = {"--theme"}, .result = 1, .out = Out::theme_list},
        {.args = {"--theme", "--geometry", "800x600"}, .result = 1, .out = Out::theme_list},
        {.args = {"--theme", "--bogus"}, .result = 1, .out = Out::theme_list},
        {.args = {"--help=1"}, .result = 2, .out = Out::option_error,
         .detail = "unknown option --help=1"},
        // Themes: exact, case-sensitive ids, no aliases; the last one given counts.
        {.args = {"--theme", "nord"}, .theme = nord},
        {.args = {"--theme=dracula"}, .theme = dracula},
        {.args = {"--theme=nord", "--theme", "dracula"}, .theme = dracula},
        {.args = {"--theme", "nord", "--theme", "bogus"}, .result = 2, .out = Out::theme_error,
         .detail = "bogus"},
        {.args = {"--theme="}, .result = 2, .out = Out::theme_error, .detail = ""},
        {.args = {"--theme", "dark"}, .result = 2, .out = Out::theme_error, .detail = "dark"},
        {.args = {"--theme", "Nord"}, .result = 2, .out = Out::theme_error, .detail = "Nord"},
        {.args = {"--themes"}, .result = 2, .out = Out::option_error,
         .detail = "unknown option --themes"},
        // MOSSKIT_THEME: read only when the command line chose no theme.
        {.args = {}, .theme = nord, .env_theme = "nord"},
        {.args = {}, .result = 2, .out = Out::theme_error, .detail = "Bogus",
         .env_theme = "Bogus"},
        {.args = {"--theme", "dracula"}, .theme = dracula, .env_theme = "bogus"},
        {.args = {}, .env_theme = ""},
        {.args = {"--help"}, .result = 1, .out = Out::help, .env_theme = "bogus"},
        // Geometry.
        {.args = {"--geometry", "800x600"}, .want = {.width = 800, .height = 600}},
        {.args = {"--geometry=7680x4320"}, .want = {.width = 7680, .height = 4320}},
        {.args = {"--geometry", "200x150"}, .want = {.width = 200, .height = 150}},
        {.args = {"--geometry", "800x600", "--geometry=1024x768"},
         .want = {.width = 1024, .height = 768}},
        {.args = {"--geometry", "199x150"}, .result = 2, .out = Out::option_error,
         .detail = "invalid --geometry '199x150' (want WxH, 200x150..7680x4320)"},
        {.args = {"--geometry", "200x149"}, .result = 2, .out = Out::option_error,
         .detail = "invalid --geometry '200x149' (want WxH, 200x150..7680x4320)"},
        {.args = {"--geometry", "7681x600"}, .result = 2, .out = Out::option_error,
         .detail = "invalid --geometry '7681x600' (want WxH, 200x150..7680x4320)"},
        {.args = {"--geometry", "800x4321"}, .result = 2, .out = Out::option_error,
         .detail = "invalid --geometry '800x4321' (want WxH, 200x150..7680x4320)"},
        {.args = {"--geometry", "800x600px"}, .result = 2, .out = Out::option_error,
         .detail = "invalid --geometry '800x600px' (want WxH, 200x150..7680x4320)"},
        // Numbers past the int range must not wrap around into the accepted range.
        {.args = {"--geometry", "4294968096x600"}, .result = 2, .out = Out::option_error,
         .detail = "invalid --geometry '4294968096x600' (want WxH, 200x150..7680x4320)"},
        {.args = {"--geometry", "800x4294967896"}, .result = 2, .out = Out::option_error,
         .detail = "invalid --geometry '800x4294967896' (want WxH, 200x150..7680x4320)"},
        {.args = {"--geometry", "800"}, .result = 2, .out = Out::option_error,
         .detail = "invalid --geometry '800' (want WxH, 200x150..7680x4320)"},
        {.args = {"--geometry="}, .result = 2, .out = Out::option_error,
         .detail = "invalid --geometry '' (want WxH, 200x150..7680x4320)"},
        {.args = {"--geometry"}, .result = 2, .out = Out::option_error,
         .detail = "--geometry needs WxH"},
        // The first error ends parsing: the later unknown option is not reported.
        {.args = {"--fullscreen", "--geometry", "1x1", "--bogus", "--verbose"}, .result = 2,
         .out = Out::option_error,
         .detail = "invalid --geometry '1x1' (want WxH, 200x150..7680x4320)",
         .want = {.fullscreen = true}},
        // Flags match only exactly.
        {.args = {"--fullscreen", "--fullscreen"}, .want = {.fullscreen = true}},
        {.args = {"--fullscreen=1"}, .result = 2, .out = Out::option_error,
         .detail = "unknown option --fullscreen=1"},
        {.args = {"--verbose"}, .want = {.verbosity = 1}},
        {.args = {"--verbose", "--quiet"}, .want = {.verbosity = -1}},
        {.args = {"--verbose=yes"}, .result = 2, .out = Out::option_error,
         .detail = "unknown option --verbose=yes"},
        // Screenshot: the next argument is the value whatever it looks like.
        {.args = {"--screenshot", "shot.png"}, .want = {.screenshot = "shot.png"}},
        {.args = {"--screenshot=out/a=b.png"}, .want = {.screenshot = "out/a=b.png"}},
        {.args = {"--screenshot", "--verbose"}, .want = {.screenshot = "--verbose"}},
        {.args = {"--screenshot"}, .result = 2, .out = Out::option_error,
         .detail = "--screenshot needs a file"},
        {.args = {"--screenshot="}, .result = 2, .out = Out::option_error,
         .detail = "--screenshot needs a file"},
        // Logging and interval.
        {.args = {"--logging", "out.csv"}, .want = {.logging = "out.csv"}},
        {.args = {"--logging=logs/x.csv"}, .want = {.logging = "logs/x.csv"}},
        {.args = {"--logging"}, .result = 2, .out = Out::option_error,
         .detail = "--logging needs a file"},
        {.args = {"--logging="}, .result = 2, .out = Out::option_error,
         .detail = "--logging needs a file"},
        {.args = {"--logging", "out.csv"}, .result = 2, .out = Out::option_error,
         .detail = "--logging not supported by this app", .logging = false},
        {.args = {"--logging"}, .result = 2, .out = Out::option_error,
         .detail = "--logging not supported by this app", .logging = false},
        {.args = {"--interval", "0.5"}, .want = {.interval = 0.5}},
        {.args = {"--interval=12"}, .want = {.interval = 12.0}},
        {.args = {"--interval", "0"}, .result = 2, .out = Out::option_error,
         .detail = "invalid --interval '0' (must be a number > 0)"},
        {.args = {"--interval", "-1"}, .result = 2, .out = Out::option_error,
         .detail = "invalid --interval '-1' (must be a number > 0)"},
        {.args = {"--interval", "2s"}, .result = 2, .out = Out::option_error,
         .detail = "invalid --interval '2s' (must be a number > 0)"},
        {.args = {"--interval", "nan"}, .result = 2, .out = Out::option_error,
         .detail = "invalid --interval 'nan' (must be a number > 0)"},
        {.args = {"--interval="}, .result = 2, .out = Out::option_error,
         .detail = "invalid --interval '' (must be a number > 0)"},
        {.args = {"--interval"}, .result = 2, .out = Out::option_error,
         .detail = "--interval needs seconds"},
        {.args = {"--interval", "5"}, .result = 2, .out = Out::option_error,
         .detail = "--interval not supported by this app (logging is N/A, see README)",
         .logging = false},
        // Render mode and prerender.
        {.args = {"--render-mode", "immediate"}, .want = {.render_mode = "immediate"}, .mode = 0},
        {.args = {"--render-mode=dirty"}, .want = {.render_mode = "dirty"}, .mode = 1},
        {.args = {"--render-mode", "retained"}, .want = {.render_mode = "retained"}, .mode = 2},
        {.args = {"--render-mode", "prerender"}, .want = {.render_mode = "prerender"}, .mode = 2,
         .prerender = true},
        {.args = {"--prerender"}, .want = {.prerender = true}, .mode = 2, .prerender = true},
        {.args = {"--render-mode", "immediate", "--prerender"},
         .want = {.render_mode = "immediate", .prerender = true}, .mode = 2, .prerender = true},
        {.args = {"--render-mode", "Dirty"}, .result = 2, .out = Out::option_error,
         .detail = "invalid --render-mode 'Dirty' (want immediate|dirty|retained)"},
        {.args = {"--render-mode"}, .result = 2, .out = Out::option_error,
         .detail = "--render-mode needs immediate|dirty|retained"},
        {.args = {"--render-mode="}, .result = 2, .out = Out::option_error,
         .detail = "--render-mode needs immediate|dirty|retained"},
        {.args = {"--prerender=1"}, .result = 2, .out = Out::option_error,
         .detail = "unknown option --prerender=1"},
        // Everything else: application options, plain words, --logic.
        {.args = {"-x", "file.txt"}, .want = {.rest = {"-x", "file.txt"}}},
        {.args = {"--bogus"}, .result = 2, .out = Out::option_error,
         .detail = "unknown option --bogus"},
        {.args = {"--"}, .result = 2, .out = Out::option_error, .detail = "unknown option --"},
        {.args = {"--bogus", "a"}, .want = {.rest = {"--bogus", "a"}}, .app_options = {"--bogus"}},
        {.args = {"--level=3"}, .want = {.rest = {"--level=3"}}, .app_options = {"--level="}},
        {.args = {"--level"}, .result = 2, .out = Out::option_error,
         .detail = "unknown option --level", .app_options = {"--level="}},
        {.args = {"--logic", "a", "--help"}, .want = {.rest = {"--logic", "a", "--help"}}},
        {.args = {"--verbose", "--logic", "--theme", "bogus"},
         .want = {.verbosity = 1, .rest = {"--logic", "--theme", "bogus"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("args " + joined(row.args) + " MOSSKIT_THEME=" +
                     (row.env_theme != nullptr ? row.env_theme : "(unset)"));
        // Has to come before put_env, because it clears MOSSKIT_THEME. Without it, a row that
        // expects no theme would still find the one chosen by the row before.
        SetUp();
        mktest::put_env("MOSSKIT_THEME", row.env_theme);
        // A new object for each row, so values and rest arguments from earlier rows cannot satisfy
        // or spoil this one.
        MkOptions opts;
        const Parsed p = run_parse(row.args, opts, row.logging, row.app_options);
        EXPECT_EQ(p.result, row.result);
        EXPECT_EQ(p.out, expected_stdout(row));
        EXPECT_EQ(p.err, expected_stderr(row));
        expect_options(opts, row.want);
        // Compares ids rather than pointers. A row without a theme expects "(none)", which also
        // catches a theme that was made active by a parse that then failed.
        EXPECT_STREQ(id_of(mk_theme_active_ref()), id_of(row.theme));
        EXPECT_EQ(xf::render_mode_state(), row.mode);
        EXPECT_EQ(xf::prerender_state(), row.prerender);
        // The design is applied only on success and only with a theme.
        EXPECT_EQ(xf::design_ref().enabled, row.result == 0 && row.theme != nullptr);
    }
}

TEST_F(OptionsTest, UsageText) {
    // Builds the text directly, without a parse, and compares it with the golden text that the
    // help and error rows also rely on.
    EXPECT_EQ(mk_options_usage("voltrace", kAppHelp, kLogColumns), kUsage);
    // Null and empty application help must give the same text, with no stray blank line where the
    // application's block would be.
    EXPECT_EQ(mk_options_usage("tool", nullptr, {}), kUsageNoLogging);
    EXPECT_EQ(mk_options_usage("tool", "", {}), kUsageNoLogging);
    // Every column joins the header that --logging describes.
    const std::string one = mk_options_usage("tool", nullptr, {"a"});
    // The searched text runs over the line break, so it proves two things at once: "a" comes last,
    // directly before the closing bracket, and the --interval line follows straight after.
    EXPECT_NE(one.find("header timestamp,app,event,a)\n  --interval SECONDS"), std::string::npos)
        << one;
}

TEST_F(OptionsTest, SuccessRecordsWhatTheServicesNeed) {
    MkOptions opts;
    // Has to be an ASSERT: the record read below is only meaningful after a successful parse.
    ASSERT_EQ(run_parse({"--logging", "x.csv"}, opts).result, 0);
    const MkParsedApp& parsed = mk_parsed_app();
    // The record holds the address of the caller's object, not a copy. The options must therefore
    // live as long as anything reads them through mk_parsed_app; here that ends with the test,
    // since opts is a local.
    EXPECT_EQ(parsed.opts, &opts);
    EXPECT_EQ(parsed.app_name, "voltrace");
    EXPECT_EQ(parsed.log_columns, kLogColumns);
}

// One combination of theme and MOSSKIT_ROUNDED with the three design values that depend on it.
struct DesignRow {
    const char* theme;    // --theme value; null: none
    // In the rows "0" and "off" switch the design off, while "1", "OFF" and an empty value leave
    // it on, so the word is matched in lower case only.
    const char* rounded;  // MOSSKIT_ROUNDED; null: unset
    bool enabled;
    // The enabled rows expect 0.18 for the light themes and 0.45 for the dark ones. A disabled
    // design keeps 0.45 even under a light theme.
    double shadow_strength;
    Srgb background;
};

TEST_F(OptionsTest, DesignFollowsThemeAndRounded) {
    // The github-light rows show the difference best: with the variable unset the background is
    // 255, 255, 255 and the shadow 0.18, but with "0" or "off" both stay at the values of the last
    // row, which has no theme at all.
    const DesignRow rows[] = {
        {"github-light", nullptr, true, 0.18, {255, 255, 255}},
        {"solarized-dark", nullptr, true, 0.45, {0, 43, 54}},
        {"catppuccin-latte", nullptr, true, 0.18, {0xef, 0xf1, 0xf5}},
        {"nord", "1", true, 0.45, {0x2e, 0x34, 0x40}},
        {"nord", "OFF", true, 0.45, {0x2e, 0x34, 0x40}},
        {"nord", "", true, 0.45, {0x2e, 0x34, 0x40}},
        {"github-light", "0", false, 0.45, {13, 17, 23}},
        {"github-light", "off", false, 0.45, {13, 17, 23}},
        {nullptr, nullptr, false, 0.45, {13, 17, 23}},
    };
    for (const DesignRow& row : rows) {
        SCOPED_TRACE(std::string("theme ") + (row.theme ? row.theme : "(none)") +
                     " MOSSKIT_ROUNDED=" + (row.rounded ? row.rounded : "(unset)"));
        // Resets the design as well as the variables. The disabled rows expect initial values,
        // which an earlier row's theme would otherwise have replaced.
        SetUp();
        mktest::put_env("MOSSKIT_ROUNDED", row.rounded);
        MkOptions opts;
        std::vector<std::string> args;
        // With no theme the argument list stays empty, and since SetUp has cleared MOSSKIT_THEME,
        // no theme can come from the environment either.
        if (row.theme != nullptr) args = {"--theme", row.theme};
        // A failed parse ends the whole test here, because the design checks below would say
        // nothing useful about it.
        ASSERT_EQ(run_parse(args, opts).result, 0);
        // A disabled design still leaves the theme's colours to the application.
        EXPECT_STREQ(id_of(mk_theme_active_ref()), row.theme ? row.theme : "(none)");

        // Only the three fields set here are compared through `want`; the others are checked
        // against fixed numbers further down.
        xf::Design want;
        want.enabled = row.enabled;
        want.shadow_strength = row.shadow_strength;
        want.background = row.background;
        const xf::Design& got = xf::design_ref();
        EXPECT_EQ(got.enabled, want.enabled);
        EXPECT_EQ(got.shadow_strength, want.shadow_strength);
        EXPECT_EQ(got.background, want.background);
        // The remaining parameters are the same with or without a theme.
        EXPECT_EQ(got.radius_scale_large, 1.1);
        EXPECT_EQ(got.radius_scale_small, 0.5);
        EXPECT_EQ(got.pad_scale, 0.9);
        EXPECT_EQ(got.radius_base, 16);
        EXPECT_EQ(got.border_width, 1);
        EXPECT_EQ(got.shadow_offset, 6);
        EXPECT_EQ(got.shadow_blur, 16);
        EXPECT_EQ(got.tint, 0.07);
        EXPECT_EQ(got.shade, 0.05);
    }
}

TEST_F(OptionsTest, ApplyDesignWithoutThemeChangesNothing) {
    // A reference to the process-wide design, so the change below is what mk_apply_design finds.
    // The next SetUp replaces it with a fresh one.
    xf::Design& design = xf::design_ref();
    design.shadow_strength = 0.3;  // anything but the initial value
    // Null must neither enable the design nor reset it: going back to the initial 0.45 would fail
    // the 0.3 check just as a theme's value would.
    mk_apply_design(nullptr);
    EXPECT_FALSE(design.enabled);
    EXPECT_EQ(design.shadow_strength, 0.3);
}

}  // namespace
