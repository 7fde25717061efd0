# Sourced with a session directory: the environment that every Wine process of
# one Wine session shares (wine-session.sh, wine-run.sh and the Windows
# program tests).
export WINEPREFIX="$1/prefix" WINEDEBUG=-all WINEARCH=win64
# No Windows services and no menu builder: voltrace and its tests use
# neither, and starting them (services.exe, then the device hosts, plug and
# play and RPC; winemenubuilder.exe) cost the first process of every session
# most of a CPU second. Preparing the prefix sets its own overrides.
export WINEDLLOVERRIDES="services.exe=d;winemenubuilder.exe=d"
# The display layer asks for Consolas and Tahoma; Wine finds stand-ins through
# fontconfig. This configuration offers only the DejaVu faces that deps.sh
# installs, so every machine renders the same glyphs whatever else it has.
export FONTCONFIG_FILE="$1/fonts.conf"
