#!/usr/bin/env bash
# wine-session.sh start|stop DIR
# One Wine session for a CTest run of the Windows build: a private Xvfb as
# Wine's screen, a private WINEPREFIX under DIR and a persistent wineserver,
# so each test executable starts quickly.
set -u
cmd=$1 dir=$2
mkdir -p "$dir"
source "$(dirname "$0")/wine-env.sh" "$dir"
export WINEDLLOVERRIDES="mscoree,mshtml="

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
  cat >"$FONTCONFIG_FILE" <<CONF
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
case "$cmd" in
start)
  "$0" stop "$dir" >/dev/null 2>&1
  write_fonts || exit 1
  exec 3>"$dir/display.tmp"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$dir/display.tmp" ] && break
    sleep 0.1
  done
  n=$(head -n1 "$dir/display.tmp" 2>/dev/null)
  [ -n "$n" ] || { echo "Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
  echo ":$n" >"$dir/display"
  export DISPLAY=":$n"
  wineboot -i >"$dir/wineboot.log" 2>&1 || { echo "wineboot failed" >&2; cat "$dir/wineboot.log" >&2; exit 1; }
  # Xvfb runs no window manager: a window the X driver hands to one waits two
  # seconds for it at every hide or destroy. Unmanaged windows do not wait.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$dir/wineboot.log" 2>&1
  wineserver -p   # stay up between test executables
  echo "wine session on $DISPLAY, prefix $WINEPREFIX"
  ;;
stop)
  wineserver -k 2>/dev/null
  if [ -f "$dir/xvfb.pid" ]; then kill "$(cat "$dir/xvfb.pid")" 2>/dev/null; rm -f "$dir/xvfb.pid"; fi
  rm -f "$dir/display" "$dir/display.tmp"
  ;;
esac
exit 0
