#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need.
# Only what is missing is installed; sudo is used when not running as root.
set -euo pipefail

# qt6-base-dev brings moc/uic/rcc, Qt Test and the platform plugins (xcb,
# offscreen) with it. cmake only recommends make, so it is named here. Names
# must be real packages, not ones another package provides: dpkg-query would
# never see those as installed. time (GNU time) and file are the benchmark's
# peak-memory meter and detection peer. qt6-translations-l10n holds Qt's own
# Chinese texts (file dialogs, standard buttons); desktop-file-utils checks the
# desktop entry, dpkg-dev and fakeroot build the Debian package and lintian
# checks it, xvfb and imagemagick and xdotool take the README's screenshots. clang and
# libclang-rt-14-dev (libFuzzer and the sanitizer runtimes) build the fuzz
# targets of scripts/fuzz.sh.
packages=(
    make g++ cmake pkg-config
    qt6-base-dev qt6-5compat-dev
    libuchardet-dev libpcre2-dev libicu-dev
    fonts-wqy-microhei
    qt6-translations-l10n
    desktop-file-utils dpkg-dev fakeroot lintian
    xvfb imagemagick xdotool
    time file
    clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Missing packages: ${missing[*]}" >&2
            echo "Run this script as root, or install sudo, or install them with apt-get." >&2
            exit 1
        fi
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
