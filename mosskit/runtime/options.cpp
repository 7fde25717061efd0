// The common command-line options, the usage text and the theme list.
#include "mosskit/runtime/options.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mosskit/runtime/render_mode.hpp"

namespace {

// The part of the usage text that is the same for each application; the two logging options depend
// on the log columns, so mk_options_usage appends them.
constexpr const char kCommonOptions[] =
    "common options:\n"
    "  --help                 show this help and exit 0 (no GUI)\n"
    "  --version              print app name + version and exit 0\n"
    "  --theme <name>         color theme (bare --theme lists themes, exit 0)\n"
    "  --theme=<name>         same; MOSSKIT_THEME env fallback, CLI wins\n"
    "  --geometry WxH         window size, 200x150..7680x4320\n"
    "  --fullscreen           fullscreen window\n"
    "  --screenshot FILE.png  capture own window after settle, then exit\n"
    "  --verbose / --quiet    log verbosity\n"
    "  --render-mode MODE     immediate|dirty|retained (default retained;\n"
    "                         MOSSKIT_RENDER_MODE env fallback)\n"
    "  --prerender            retained + warm caches on first frame\n";

bool starts_with(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The option exactly, or the option followed by "=" and a value.
bool is_option(const char* arg, const char* name) {
    // A match of n characters proves that arg[n] exists, at worst as the terminator. "--themes"
    // fails for "--theme" because arg[7] is 's'.
    const std::size_t n = std::strlen(name);
    return std::strncmp(arg, name, n) == 0 && (arg[n] == '\0' || arg[n] == '=');
}

// present tells a missing value from an empty one: "--geometry=" is present with empty text,
// "--geometry" as the last word is not present.
struct OptionValue {
    bool present = false;
    std::string text;
};

// Everything after the first "=", else the next argument, consumed whatever it
// looks like (so "--screenshot --verbose" names a file "--verbose").
OptionValue take_value(int argc, char** argv, int& i) {
    if (const char* eq = std::strchr(argv[i], '=')) return {true, eq + 1};
    // Advancing the caller's i makes the loop in mk_options_parse step over the value.
    if (i + 1 < argc) return {true, argv[++i]};
    return {};
}

// The stream is the caller's choice: stdout when the list was asked for, stderr when it follows an
// error.
void write_theme_list(std::FILE* out) {
    std::fputs("Available themes (--theme <name> or MOSSKIT_THEME=<name>):\n", out);
    for (const MkTheme& theme : kMkThemes)
        std::fprintf(out, "  %-20s %s (%s)\n", theme.id, theme.description,
                     theme.dark != 0 ? "dark" : "light");
}

// Exact, case-sensitive id match; an unknown name is reported with the list.
bool select_theme(const std::string& name) {
    // Iterates by reference because the address of the table entry itself is kept as the active
    // theme; the address of a copy would dangle.
    for (const MkTheme& theme : kMkThemes) {
        if (name == theme.id) {
            mk_theme_active_ref() = &theme;
            return true;
        }
    }
    mk_theme_active_ref() = nullptr;
    std::fprintf(stderr, "error: unknown theme '%s'\n", name.c_str());
    write_theme_list(stderr);
    return false;
}

// "WxH" and nothing after it, within 200x150..7680x4320 pixels. Scanned as long
// long: "%d" would silently wrap 4294968096 into 800 and accept it.
bool parse_geometry(const std::string& value, MkOptions& opts) {
    long long width = 0;
    long long height = 0;
    char trailing = 0;
    // The %c is there to catch leftovers: "800x600" converts two items and passes, "800x600px"
    // converts three and "800" only one, so both are refused.
    if (std::sscanf(value.c_str(), "%lldx%lld%c", &width, &height, &trailing) != 2) return false;
    // Both ranges are checked before either field is written, so a refused size leaves opts as it
    // was.
    if (width < 200 || width > 7680 || height < 150 || height > 4320) return false;
    opts.width = static_cast<std::int32_t>(width);
    opts.height = static_cast<std::int32_t>(height);
    return true;
}

// The whole text must convert, to more than 0 seconds; NaN fails the comparison.
bool parse_interval(const std::string& value, MkOptions& opts) {
    char* end = nullptr;
    const double seconds = std::strtod(value.c_str(), &end);
    // "0.5s" stops the conversion at the 's', short of the end. Empty text does reach its end, but
    // yields 0 and fails the second test.
    if (end != value.c_str() + value.size() || !(seconds > 0)) return false;
    opts.interval = seconds;
    return true;
}

// A form ending in "=" accepts any argument that begins with it, so "--depth=" covers "--depth=3"
// but not a bare "--depth"; any other form must match exactly.
bool app_accepts(const std::vector<std::string>& app_options, const std::string& arg) {
    for (const std::string& form : app_options) {
        if (arg == form) return true;
        if (!form.empty() && form.back() == '=' && arg.starts_with(form)) return true;
    }
    return false;
}

// How the loop in mk_options_parse goes on: next takes the following argument, done stops reading
// but still finishes the setup, info returns 1 and error returns 2.
enum class Step { next, done, info, error };

// The arguments of one mk_options_parse call, bundled for the steps. It holds references, so it
// must not outlive that call; its const methods still write to the caller's options through opts.
struct Parse {
    int argc;
    char** argv;
    const char* app_name;
    const char* version;
    const char* app_help;
    const std::vector<std::string>& app_options;
    const std::vector<std::string>& log_columns;
    MkOptions& opts;

    // Prints the message and the full usage to stderr, and returns the error step so that a caller
    // can report and leave in one statement.
    Step fail(const std::string& message) const {
        std::fprintf(stderr, "error: %s\n%s", message.c_str(),
                     mk_options_usage(app_name, app_help, log_columns).c_str());
        return Step::error;
    }

    // Handles argv[i] (and a value it consumes, advancing i).
    Step take(int& i) const {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--logic") == 0) {
            // This word and everything after it go to rest unread, so a "--theme" behind "--logic"
            // does not change the theme. The word itself is kept as the first of them.
            opts.rest.insert(opts.rest.end(), argv + i, argv + argc);
            return Step::done;
        }
        // Arguments are handled in order, so help is printed only if no earlier argument was an
        // error, and later ones are not looked at.
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::printf("%s", mk_options_usage(app_name, app_help, log_columns).c_str());
            return Step::info;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("%s %s\n", app_name, version);
            return Step::info;
        }
        if (is_option(arg, "--theme")) return take_theme(i);
        if (is_option(arg, "--geometry")) {
            const OptionValue value = take_value(argc, argv, i);
            if (!value.present) return fail("--geometry needs WxH");
            if (!parse_geometry(value.text, opts))
                return fail("invalid --geometry '" + value.text +
                            "' (want WxH, 200x150..7680x4320)");
            return Step::next;
        }
        if (std::strcmp(arg, "--fullscreen") == 0) {
            opts.fullscreen = true;
            return Step::next;
        }
        if (is_option(arg, "--screenshot")) {
            const OptionValue value = take_value(argc, argv, i);
            // The text is empty both when the value is missing and for "--screenshot=", so one
            // test covers the two.
            if (value.text.empty()) return fail("--screenshot needs a file");
            opts.screenshot = value.text;
            return Step::next;
        }
        if (std::strcmp(arg, "--verbose") == 0) {
            opts.verbosity = 1;
            return Step::next;
        }
        if (std::strcmp(arg, "--quiet") == 0) {
            opts.verbosity = -1;
            return Step::next;
        }
        if (is_option(arg, "--logging")) {
            // An application without log columns has nothing to log; it is refused here before a
            // value is consumed.
            if (log_columns.empty()) return fail("--logging not supported by this app");
            const OptionValue value = take_value(argc, argv, i);
            if (value.text.empty()) return fail("--logging needs a file");
            opts.logging = value.text;
            return Step::next;
        }
        if (is_option(arg, "--interval")) {
            if (log_columns.empty())
                return fail("--interval not supported by this app (logging is N/A, see README)");
            const OptionValue value = take_value(argc, argv, i);
            // Only absence is tested here; an empty value gets the "invalid" message from
            // parse_interval instead.
            if (!value.present) return fail("--interval needs seconds");
            if (!parse_interval(value.text, opts))
                return fail("invalid --interval '" + value.text + "' (must be a number > 0)");
            return Step::next;
        }
        if (std::strcmp(arg, "--prerender") == 0) {
            opts.prerender = true;
            return Step::next;
        }
        if (is_option(arg, "--render-mode")) {
            const OptionValue value = take_value(argc, argv, i);
            if (value.text.empty()) return fail("--render-mode needs immediate|dirty|retained");
            // A negative result marks an unknown mode. Refusing it here lets apply_render_mode
            // store the result without another check.
            if (xf::render_mode_for(value.text.c_str()) < 0)
                return fail("invalid --render-mode '" + value.text +
                            "' (want immediate|dirty|retained)");
            opts.render_mode = value.text;
            return Step::next;
        }
        // Only words starting with "--" can be unknown. Plain words and single-dash ones such as
        // "-x" pass on to the application in rest, as do its own accepted options.
        if (starts_with(arg, "--") && !app_accepts(app_options, arg))
            return fail(std::string("unknown option ") + arg);
        opts.rest.push_back(arg);
        return Step::next;
    }

    // A bare --theme at the end or before another option lists the themes.
    Step take_theme(int& i) const {
        const char* arg = argv[i];
        std::string name;
        // is_option has already matched, so this character is either '=' or the terminator.
        // "--theme=" therefore looks up an empty name rather than listing the themes, and a name
        // beginning with "--" can only be given in this form.
        if (arg[std::strlen("--theme")] == '=') {
            name = arg + std::strlen("--theme=");
        } else if (i + 1 >= argc || starts_with(argv[i + 1], "--")) {
            write_theme_list(stdout);
            return Step::info;
        } else {
            name = argv[++i];
        }
        return select_theme(name) ? Step::next : Step::error;
    }
};

// Command-line words win over MOSSKIT_RENDER_MODE, which the first read of the
// render mode has already applied.
void apply_render_mode(const MkOptions& opts) {
    // Tested first so that prerendering wins over a named mode: "--render-mode dirty --prerender"
    // ends in state 2 with prerender on. With neither option given, both states stay untouched.
    if (opts.prerender || opts.render_mode == "prerender") {
        xf::render_mode_state() = 2;
        xf::prerender_state() = true;
    } else if (!opts.render_mode.empty()) {
        xf::render_mode_state() = xf::render_mode_for(opts.render_mode.c_str());
    }
}

}  // namespace

// A null or empty app_help is left out. Columns cpu and mem make the logging line end in
// "timestamp,app,event,cpu,mem)".
std::string mk_options_usage(const char* app_name, const char* app_help,
                             const std::vector<std::string>& log_columns) {
    std::string usage = std::string("usage: ") + app_name + " [common options] [app options]\n";
    if (app_help != nullptr && app_help[0] != '\0') usage += std::string(app_help) + "\n";
    usage += kCommonOptions;
    // The same test makes the parser refuse --logging and --interval, so the help and the
    // behaviour agree.
    if (log_columns.empty()) {
        usage +=
            "  --logging/--interval   not supported by this app: one-shot file/content\n"
            "operation, no sampled state (see README)\n";
        return usage;
    }
    usage += "  --logging FILE.csv     CSV log (append; header timestamp,app,event";
    for (const std::string& column : log_columns) usage += "," + column;
    usage += ")\n";
    usage += "  --interval SECONDS     logging sample interval (default 5, must be > 0)\n";
    return usage;
}

// A repeated option overwrites its earlier value, while rest grows. On a result other than 0, opts
// may be partly filled and mk_parsed_app keeps its previous content.
int mk_options_parse(int argc, char** argv, const char* app_name, const char* version,
                     const char* app_help, const std::vector<std::string>& app_options,
                     const std::vector<std::string>& log_columns, MkOptions& opts) {
    const Parse parse{argc, argv, app_name, version, app_help, app_options, log_columns, opts};
    mk_theme_active_ref() = nullptr;  // until the command line or MOSSKIT_THEME names one
    for (int i = 1; i < argc; ++i) {
        const Step step = parse.take(i);
        if (step == Step::info) return 1;
        if (step == Step::error) return 2;
        if (step == Step::done) break;
    }
    // The environment is consulted after the loop, so a wrong MOSSKIT_THEME cannot spoil --help,
    // --version or an explicit --theme. An empty variable counts as unset.
    if (mk_theme_active_ref() == nullptr) {
        const char* env_theme = std::getenv("MOSSKIT_THEME");
        if (env_theme != nullptr && env_theme[0] != '\0' && !select_theme(env_theme))
            return 2;
    }
    apply_render_mode(opts);
    // Must follow the theme choice; with no theme the pointer is null and the design record is
    // left alone.
    mk_apply_design(mk_theme_active_ref());

    MkParsedApp& parsed = mk_parsed_app();
    // Only the address is stored, so the caller's options must stay alive as long as something
    // reads them from here.
    parsed.opts = &opts;
    parsed.app_name = app_name;
    parsed.log_columns = log_columns;
    return 0;
}

// Created on first use, and its opts is null until a parse has succeeded.
MkParsedApp& mk_parsed_app() {
    static MkParsedApp parsed;
    return parsed;
}
