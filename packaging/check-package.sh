#!/usr/bin/env bash
# Builds the Debian package of a release build, installs it with dpkg, starts the program the
# way a desktop does (the desktop entry's Exec line) under Xvfb, checks that its window shows and
# its page draws the deck list (read over AT-SPI), closes it and removes the package. The CTest
# test package-install runs it.
#
#   bash packaging/check-package.sh BUILD_DIR "ICON SIZES"
#
# Installing needs root; as another user the check is skipped (exit status 77).
set -euo pipefail

build_dir="$(cd "$1" && pwd)"
icon_sizes="${2:-16 32 48 64 128 256 512}"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
identifier=com.verbolt.desktop
desktop_entry="/usr/share/applications/$identifier.desktop"

say() { echo "package-install: $*"; }
fail() { say "FAILED: $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
  say "skipped: installing a package with dpkg needs root (run the tests as root to include it)"
  exit 77
fi
for tool in cpack dpkg dpkg-deb xvfb-run dbus-run-session dbus-send xdotool python3 desktop-file-validate appstreamcli file; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/setup.sh installs it)"
done

installed_version="$(dpkg-query -W -f='${Status} ${Version}' verbolt 2>/dev/null || true)"
case "$installed_version" in
  "install ok installed "*)
    # On a CI machine it can only be one that a cut-short run of this check left behind.
    if [ "${CI:-}" = true ]; then
      say "replacing the verbolt package ${installed_version##* } left on this CI machine"
    else
      fail "a verbolt package (${installed_version##* }) is already installed on this machine;" \
        "the check installs and removes its own, so remove that one first (dpkg -r verbolt)"
    fi ;;
esac

grep -q 'kSelfUpdate = false' "$build_dir/host/generated/include/verbolt/build_settings.hpp" ||
  fail "the build in $build_dir has self-update on; the package build needs -DVERBOLT_SELF_UPDATE=OFF"

say "building the package"
rm -rf "$build_dir/dist"
(cd "$build_dir" && cpack -G DEB >/dev/null) || fail "cpack -G DEB failed"
package="$(ls "$build_dir"/dist/verbolt_*.deb)"
say "built $(basename "$package") ($(du -h "$package" | cut -f1))"

depends="$(dpkg-deb -f "$package" Depends)"
say "Depends: $depends"
for library_package in libwebkit2gtk-4.1-0 libgtk-3-0 libsodium23 libarchive13; do
  [[ "$depends" == *"$library_package"* ]] ||
    fail "Depends lacks $library_package: the shared libraries' packages were not computed"
done
[[ "$depends" == *"libcurl4"* ]] ||
  fail "Depends lacks libcurl4, which the program loads at its first request"

contents="$(dpkg-deb -c "$package")"
expected=(./usr/bin/verbolt "./usr/share/applications/$identifier.desktop"
  "./usr/share/metainfo/$identifier.metainfo.xml"
  "./usr/share/icons/hicolor/scalable/apps/$identifier.svg")
for size in $icon_sizes; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$identifier.png")
done
for path in "${expected[@]}"; do
  grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done

scratch="$(mktemp -d)"
program_pid=""
cleanup() {
  local status=$?
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then kill -KILL "$program_pid" 2>/dev/null || true; fi
  if dpkg-query -W -f='${Status}' verbolt 2>/dev/null | grep -q "install ok installed"; then
    dpkg -r verbolt >/dev/null || { say "FAILED: dpkg -r verbolt" >&2; status=1; }
  fi
  rm -rf "$scratch"
  exit "$status"
}
trap cleanup EXIT

say "dpkg -i $(basename "$package")"
dpkg -i "$package" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -i failed"; }

[ -x /usr/bin/verbolt ] || fail "/usr/bin/verbolt is not installed"
desktop-file-validate "$desktop_entry" || fail "the installed desktop entry does not validate"
appstreamcli validate --no-net "/usr/share/metainfo/$identifier.metainfo.xml" >/dev/null ||
  fail "appstreamcli does not accept the installed metadata"
for size in $icon_sizes; do
  icon="/usr/share/icons/hicolor/${size}x${size}/apps/$identifier.png"
  file -b "$icon" | grep -q "PNG image data, $size x $size" || fail "$icon is not a $size px PNG"
done

# What a desktop runs: the Exec line without its field codes (%f, %U, ...).
exec_line="$(sed -n 's/^Exec=//p' "$desktop_entry" | head -n 1 | sed -E 's/ ?%[a-zA-Z]//g')"
[ -n "$exec_line" ] || fail "the desktop entry has no Exec line"
say "starting \"$exec_line\" under Xvfb"

# A fresh home, and a PATH on which the program can only be the installed one.
mkdir -p "$scratch/home" "$scratch/data" "$scratch/cache"
cat >"$scratch/start.sh" <<EOF
#!/usr/bin/env bash
set -u
export HOME='$scratch/home' XDG_DATA_HOME='$scratch/data' XDG_CACHE_HOME='$scratch/cache'
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
cd "\$HOME"
# An accessibility bus of this session's own, up before the program so that it finds it.
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
accessibility_bus=\$!
trap 'kill "\$accessibility_bus" 2>/dev/null' EXIT
for _ in \$(seq 1 150); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \\
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true' && break
  sleep 0.1
done
$exec_line >'$scratch/program.log' 2>&1 &
program=\$!
echo "\$program" >'$scratch/program.pid'
window="\$(timeout 60 xdotool search --sync --onlyvisible --name '^Verbolt\$' | head -n 1)"
if [ -z "\$window" ]; then
  echo "package-install: FAILED: no window named Verbolt within 60 s" >&2
  kill -KILL "\$program" 2>/dev/null
  exit 1
fi
echo "package-install: window \$window: \$(xdotool getwindowgeometry "\$window" | tail -n +2 | tr -s ' ' | tr '\n' ' ')"
# The page loads after the window shows: its deck list, read as a screen reader reads it, proves
# that the installed page's scripts run under its own script policy.
/usr/bin/python3 '$source_dir/packaging/wait-for-deck-titles.py' '$build_dir/www' 30 ||
  { echo "package-install: FAILED: the page did not show its deck list" >&2; kill -KILL "\$program"; exit 1; }
kill -0 "\$program" 2>/dev/null || { echo "package-install: FAILED: the program exited after showing its window" >&2; exit 1; }
[ -d '$scratch/data/$identifier/webview' ] ||
  { echo "package-install: FAILED: the program made no data directory" >&2; kill -KILL "\$program"; exit 1; }
python3 '$source_dir/tests/e2e/close-window.py' "\$window"
for _ in \$(seq 1 100); do
  kill -0 "\$program" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "\$program" 2>/dev/null; then
  echo "package-install: FAILED: the program did not exit within 20 s of closing its window" >&2
  kill -KILL "\$program"
  exit 1
fi
wait "\$program"
status=\$?
[ "\$status" -eq 0 ] || { echo "package-install: FAILED: the program exited with status \$status" >&2; exit 1; }
echo "package-install: the window closed and the program exited with status 0"
EOF
if ! xvfb-run -a dbus-run-session -- bash "$scratch/start.sh"; then
  say "program output:" >&2
  cat "$scratch/program.log" >&2 || true
  exit 1
fi
[ -f "$scratch/program.pid" ] && program_pid="$(cat "$scratch/program.pid")"

say "dpkg -r verbolt"
dpkg -r verbolt >/dev/null || fail "dpkg -r verbolt failed"
[ ! -e /usr/bin/verbolt ] || fail "/usr/bin/verbolt is still there after dpkg -r"
say "passed"
