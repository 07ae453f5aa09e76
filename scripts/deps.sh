#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need, when missing.
set -euo pipefail
pkgs=(cmake g++ make libgtest-dev libgmock-dev googletest libbenchmark-dev qt6-base-dev libgl-dev
      attr xvfb xauth fonts-dejavu-core)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
