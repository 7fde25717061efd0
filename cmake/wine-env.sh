# Sourced with a session directory: the environment that every Wine process of
# one Wine session shares (wine-session.sh, wine-run.sh and the Windows
# program tests).
export WINEPREFIX="$1/prefix" WINEDEBUG=-all WINEARCH=win64
# The display layer asks for Consolas and Tahoma; Wine finds stand-ins through
# fontconfig. This configuration offers only the DejaVu faces that deps.sh
# installs, so every machine renders the same glyphs whatever else it has.
export FONTCONFIG_FILE="$1/fonts.conf"
