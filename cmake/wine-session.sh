#!/usr/bin/env bash
# wine-session.sh prepare TEMPLATE | start DIR TEMPLATE | stop DIR
# prepare: a Wine prefix made once (wineboot, the fonts, the X driver's
#   settings), for the build's test run to copy; the slow step, done by the
#   build beside compiling.
# start: a session of one test under DIR: a private Xvfb as Wine's screen,
#   a copy of TEMPLATE's prefix (hard links: wineserver never writes a
#   registry file through a second link, and nothing else in a prefix is
#   written in place) and a persistent wineserver, so tests run side by side
#   without meeting each other's windows, pointer or wineserver.
# stop: ends the session's wineserver and Xvfb.
set -u
cmd=$1 dir=$2
here=$(cd "$(dirname "$0")" && pwd)

# fonts.conf for FONTCONFIG_FILE: Consolas and Tahoma as DejaVu Sans Mono and
# DejaVu Sans (fonts-dejavu-core), and no other face.
write_fonts() {
  local f
  rm -rf "$dir/fonts"
  mkdir -p "$dir/fonts"
  for f in DejaVuSans DejaVuSans-Bold DejaVuSansMono DejaVuSansMono-Bold; do
    [ -f "/usr/share/fonts/truetype/dejavu/$f.ttf" ] || { echo "missing $f.ttf (fonts-dejavu-core)" >&2; return 1; }
    ln -s "/usr/share/fonts/truetype/dejavu/$f.ttf" "$dir/fonts/$f.ttf"
  done
  cat >"$dir/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <reset-dirs/>
  <dir>$dir/fonts</dir>
  <cachedir>$dir/fontconfig-cache</cachedir>
  <alias binding="same"><family>Consolas</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <alias binding="same"><family>Tahoma</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias><family>serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
</fontconfig>
CONF
}

# A private Xvfb for the session; its display name goes into $dir/display.
start_xvfb() {
  local n
  exec 3>"$dir/display.tmp"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  exec 3>&-
  for _ in $(seq 300); do
    [ -s "$dir/display.tmp" ] && break
    sleep 0.05
  done
  n=$(head -n1 "$dir/display.tmp" 2>/dev/null)
  [ -n "$n" ] || { echo "Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; return 1; }
  echo ":$n" >"$dir/display"
  export DISPLAY=":$n"
}

stop_session() {
  [ -d "$dir/prefix" ] && WINEPREFIX="$dir/prefix" wineserver -k 2>/dev/null
  if [ -f "$dir/xvfb.pid" ]; then kill "$(cat "$dir/xvfb.pid")" 2>/dev/null; rm -f "$dir/xvfb.pid"; fi
  rm -f "$dir/display" "$dir/display.tmp"
}

# The session's prefix, and where it really lies when it had to be made
# beside the template (see start).
remove_prefix() {
  if [ -L "$dir/prefix" ]; then rm -rf "$(dirname "$(readlink "$dir/prefix")")"; fi
  rm -rf "$dir/prefix"
}

case "$cmd" in
prepare)
  stop_session
  rm -rf "$dir"
  mkdir -p "$dir"
  write_fonts || exit 1
  source "$here/wine-env.sh" "$dir"
  export WINEDLLOVERRIDES="mscoree,mshtml="
  start_xvfb || exit 1
  wineboot -i >"$dir/wineboot.log" 2>&1 || { echo "wineboot failed" >&2; cat "$dir/wineboot.log" >&2; stop_session; exit 1; }
  # Xvfb runs no window manager: a window the X driver hands to one waits two
  # seconds for it at every hide or destroy. Unmanaged windows do not wait.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$dir/wineboot.log" 2>&1
  wineserver -w  # the registry is written when the server ends
  stop_session
  touch "$dir/ready"
  ;;
start)
  template=$3
  [ -f "$template/ready" ] || { echo "no prepared Wine prefix in $template (build the wine_template target)" >&2; exit 1; }
  stop_session
  remove_prefix
  mkdir -p "$dir"
  # Hard links need one filesystem: where the session's folder is on another
  # (a tmpfs /tmp), the copy lies beside the template and the session points
  # at it.
  if ! cp -al "$template/prefix" "$dir/prefix" 2>/dev/null; then
    rm -rf "$dir/prefix"
    beside=$(mktemp -d "$(dirname "$template")/wine-session.XXXXXX") || exit 1
    cp -al "$template/prefix" "$beside/prefix" || { rm -rf "$beside"; exit 1; }
    ln -s "$beside/prefix" "$dir/prefix"
  fi
  for f in "$template"/prefix/*.reg; do cp --remove-destination "$f" "$dir/prefix/" || exit 1; done
  ln -sf "$template/fonts.conf" "$dir/fonts.conf"
  start_xvfb || exit 1
  source "$here/wine-env.sh" "$dir"
  wineserver -p  # stay up between the session's Wine processes
  ;;
stop)
  stop_session
  remove_prefix
  ;;
esac
exit 0
