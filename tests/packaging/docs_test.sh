#!/usr/bin/env bash
# docs_test.sh VOLTRACE SOURCE_DIR: the desktop entry validates, and the manual
# page renders without warnings, has its sections, and lists exactly the
# options that voltrace --help prints and the variables the program reads.
source "$(dirname "$0")/lib.sh"
voltrace=$1 src=$2
pk_need desktop-file-validate man
cd "$pk_work" || exit 1
page=$src/data/voltrace.1

desktop-file-validate "$src/data/voltrace.desktop" >validate.out 2>&1
pk_check "desktop-file-validate accepts the desktop entry" test $? -eq 0 -a ! -s validate.out ||
    sed 's/^/      | /' validate.out

LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >page.txt 2>warnings.txt
pk_check "man renders the page" test -s page.txt
pk_check "man --warnings reports nothing" test ! -s warnings.txt || sed 's/^/      | /' warnings.txt
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "POWER SOURCES" ENVIRONMENT "EXIT STATUS" FILES EXAMPLES; do
    pk_check "the page has the section $section" grep -qx "$section" page.txt
done

# The text of one section of the rendered page.
section() { awk -v s="$1" '/^[A-Z]/ {on = ($0 == s); next} on' page.txt; }

# Option names: from the left column of --help, and from the page's item
# tags (indented 7, where the descriptions are indented 14). -h is the
# page's addition: it works, though --help's text does not name it.
"$voltrace" --help | grep '^  --' | cut -c1-25 | grep -oE -- '--[a-z-]+' | sort -u >help_options.txt
section OPTIONS | grep -E '^ {7}-' | grep -oE -- '--?[a-z-]+' | grep -vx -- -h | sort -u >page_options.txt
pk_check "the page's options are exactly those of --help" pk_same help_options.txt page_options.txt
pk_check "the page names the version --version prints" grep -qF "$("$voltrace" --version)" page.txt

# Every MOSSKIT_ variable the sources read is documented, and no other.
grep -rhoE 'getenv\("MOSSKIT_[A-Z_]+' "$src/app" "$src/mosskit" | sed 's/getenv("//' | sort -u >read_vars.txt
section ENVIRONMENT | grep -oE '^ {7}MOSSKIT_[A-Z_]+' | tr -d ' ' | sort -u >page_vars.txt
pk_check "ENVIRONMENT lists the MOSSKIT_ variables the program reads" pk_same read_vars.txt page_vars.txt

section "EXIT STATUS" | grep -oE '^ {7}[0-9]+' | tr -d ' ' | tr '\n' ' ' >statuses.txt
pk_check "EXIT STATUS explains 0, 1 and 2" test "$(cat statuses.txt)" = "0 1 2 "

# The sources in the order the program tries them: the numbered items of the
# section before its "On Windows" part (Linux), and of that part.
part() { # linux | windows
    section "POWER SOURCES" | awk -v want="$1" '/^   [A-Z]/ { part = ($0 == "   On Windows") ? "windows" : "other" }
        (part == "" && want == "linux") || part == want'
}
item() { part "$1" | awk -v n="$2" '/^       [0-9]+\. / { on = ($1 == n ".") } on' | tr -s ' \n' '  '; }
pk_check "POWER SOURCES: NVML first" grep -q 'management library' <<<"$(item linux 1)"
pk_check "POWER SOURCES: then nvidia-smi" grep -q 'nvidia-smi --query-gpu' <<<"$(item linux 2)"
pk_check "POWER SOURCES: then a DRM card's hwmon" grep -q 'DRM card' <<<"$(item linux 3)"
pk_check "POWER SOURCES: then the hwmon class" grep -q '/sys/class/hwmon' <<<"$(item linux 4)"
pk_check "POWER SOURCES: four of them" test -z "$(item linux 5)"
pk_check "On Windows: NVML first" grep -q 'nvml.dll' <<<"$(item windows 1)"
pk_check "On Windows: then ADL" grep -q 'atiadlxx.dll' <<<"$(item windows 2)"
pk_check "On Windows: then IGCL" grep -q 'ControlLib.dll' <<<"$(item windows 3)"
pk_check "On Windows: then nvidia-smi" grep -q 'nvidia-smi.exe' <<<"$(item windows 4)"
pk_check "On Windows: then the energy meter" grep -q 'RAPL_Package0_PP1' <<<"$(item windows 5)"
pk_check "On Windows: five of them" test -z "$(item windows 6)"
pk_done
