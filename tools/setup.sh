#!/usr/bin/env bash
# Installs everything the build, the program and the tests need on Debian 12, then the npm
# development packages from the committed lock file. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  # build
  g++ cmake ninja-build pkg-config
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev libcurl4-openssl-dev nlohmann-json3-dev libsodium-dev
  libarchive-dev
  ca-certificates
  # program: the updater's requests (libcurl, opened at the first one; libcurl4-openssl-dev above
  # gives the build its headers)
  libcurl4
  # program: mp3 and wav playback in the web view
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # program: the interface's icons are emoji (flags, theme, gear, charts)
  fonts-noto-color-emoji
  # a system font for text outside the interface's own faces (monospace, window title)
  fonts-dejavu-core
  # unit tests; the install check validates the desktop entry; the update tests sign packages
  # with throwaway minisign keys (also what tools/release-package.sh signs with)
  libgtest-dev libgmock-dev desktop-file-utils minisign
  # end-to-end tests: a display, a session bus, the WebDriver server, and X11 tools to find and
  # close the window
  xvfb xauth dbus webkit2gtk-driver x11-utils python3
  # the end-to-end run ends its leftover processes (pkill)
  procps
  # the window's accessibility tree, read over AT-SPI on an accessibility bus of the test's own
  at-spi2-core python3-pyatspi
  # real key presses and clicks into the window (WebKitWebDriver refuses input actions); window
  # screenshots read from the display (xwd) and saved as PNG (netpbm)
  xdotool x11-apps netpbm
  # the daily reminder's tests: a real systemd user manager (and systemd-analyze) of the tests'
  # own, and a notification service of theirs on a private session bus (GIO from Python)
  systemd python3-gi
  # content tests
  sox mediainfo
  # the sync-folder end-to-end test: two Syncthing instances on loopback carry the folder
  syncthing
  # the Debian package (cpack: dpkg-shlibdeps, file) and its metadata check
  dpkg-dev file appstream
  # fuzz targets (libFuzzer); clang 16, as Debian 12's clang 14 cannot compile std::expected
  clang-16 libclang-rt-16-dev
  # code checks: C++ layout, clang-tidy (16, which reads std::expected), shell scripts
  clang-format clang-tidy-16 shellcheck
)

run_as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo "$@"
  fi
}

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
# Node 20 or newer is often installed outside Debian; only fall back to Debian's when none is.
if ! command -v node >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  run_as_root apt-get update
  run_as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

# npm ci wipes node_modules and installs afresh, so run it only when what is installed differs
# from the lock file (optional packages for other platforms are never installed).
node_modules_match_lock() {
  node -e '
    const fs = require("fs");
    const read = (file) => JSON.parse(fs.readFileSync(file, "utf8")).packages;
    const locked = read("package-lock.json");
    const installed = read("node_modules/.package-lock.json");
    const ok = Object.entries(locked).every(([name, entry]) =>
      name === "" || (installed[name] ? installed[name].version === entry.version : entry.optional === true));
    process.exit(ok ? 0 : 1);
  ' 2>/dev/null
}
if ! node_modules_match_lock; then
  npm ci --no-audit --no-fund
fi
