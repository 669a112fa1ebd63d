#!/usr/bin/env bash
# Installs every Debian package that building, testing and running ZaviVari needs.
# With --test (scripts/test.sh) it also installs what only the test suite uses: Node.js
# (Debian's nodejs and npm, where no Node.js is installed) and the npm packages of the
# encryption interoperability peer (tests/olm_peer). Running the app needs no npm.
# With --fuzz (scripts/fuzz.sh) it also installs clang 16 and its sanitizer and libFuzzer
# runtimes, which build the fuzz targets of fuzz/.
# Idempotent: packages already present are skipped, the package index is refreshed
# only when something is missing, and the peer is installed only when it is not.
set -euo pipefail

WITH_TEST_TOOLS=false
WITH_FUZZ_TOOLS=false
for option in "$@"; do
  case "$option" in
    --test) WITH_TEST_TOOLS=true ;;
    --fuzz) WITH_FUZZ_TOOLS=true ;;
    *)
      echo "usage: $0 [--test] [--fuzz]" >&2
      exit 2
      ;;
  esac
done

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # Qt 6 and its QML runtime modules
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-websockets-dev qt6-multimedia-dev qt6-svg-dev qt6-httpserver-dev
  qt6-tools-dev qt6-l10n-tools qt6-qpa-plugins libqt6svg6
  qml6-module-qtquick qml6-module-qtqml qml6-module-qtquick-controls
  qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-qtquick-window
  qml6-module-qtqml-workerscript qml6-module-qtqml-models qml6-module-qtquick-dialogs
  qml6-module-qtmultimedia
  # the frosted panels' blur
  qml6-module-qt5compat-graphicaleffects
  # the device position of shared locations
  qt6-positioning-dev
  # WebP and TIFF pictures read and written when files are sent
  qt6-image-formats-plugins
  # coroutines, storage, crypto, text
  qcoro-qt6-dev libsqlcipher-dev libolm-dev libssl-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev libgumbo-dev
  # gzip-packed stickers
  zlib1g-dev
  # the emoji of the pickers and their English and Thai names
  unicode-data unicode-cldr-core
  # the code highlighter of message texts
  libjs-highlight.js
  # credential store, QR codes, media
  qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus-bin dbus-daemon libqrencode-dev libzxing-dev libmpv-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # the recorder's input through the sound server (without it GStreamer records silence)
  gstreamer1.0-pulseaudio
  # a sound server of their own where the machine has none, and speech for its microphone:
  # the recorder and playback tests and the development run (scripts/private-pulseaudio.sh)
  pulseaudio pulseaudio-utils espeak-ng
  # tests, and the format check they run first
  libgtest-dev libgmock-dev xvfb xauth clang-format
  # the development session's own notification service and tray host (scripts/run-dev.sh)
  dunst trayer
  # fonts for the Thai default UI and emoji, and the Material icons of the views
  fonts-thai-tlwg fonts-noto-core fonts-noto-color-emoji fonts-material-design-icons-iconfont
)

if [[ $WITH_FUZZ_TOOLS == true ]]; then
  # libFuzzer and the sanitizer runtimes of clang 16 come with libclang-rt-16-dev.
  PACKAGES+=(clang-16 libclang-rt-16-dev llvm-16)
fi

if [[ $WITH_TEST_TOOLS == true ]]; then
  # A Node.js installed otherwise (with its own npm) is kept; Debian's packages fill in
  # only what is missing.
  command -v node >/dev/null || PACKAGES+=(nodejs)
  command -v npm >/dev/null || PACKAGES+=(npm)
fi

# The independent Matrix implementation the encryption tests talk to (tests/olm_peer),
# pinned by its package-lock.json.
install_olm_peer() {
  local peer
  peer="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/olm_peer"
  if [[ ! -f "$peer/node_modules/@matrix-org/matrix-sdk-crypto-wasm/package.json" ]]; then
    (cd "$peer" && npm ci --no-audit --no-fund)
  fi
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} > 0)); then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi

  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
  fi
fi

if [[ $WITH_TEST_TOOLS == true ]]; then
  install_olm_peer
fi
