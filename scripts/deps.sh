#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need, when missing.
set -euo pipefail
pkgs=(cmake g++ make libgtest-dev libgmock-dev googletest libbenchmark-dev qt6-base-dev libgl-dev
      attr xvfb xauth fonts-dejavu-core clang-format
      # the machine's programs: the reference interpreter, the server, installers, Java
      wine wine64 mariadb-server mariadb-client wixl msitools libmsi-dev libglib2.0-dev
      libarchive-dev default-jdk-headless zip unzip
      # the KORVA installer's window (Swing needs the full runtime)
      openjdk-17-jre
      # the Windows build: 32-bit programs, and a 32-bit Wine for the 32-bit Windows profiles
      mingw-w64 g++-mingw-w64-i686-posix wine32:i386)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  # The host's own MariaDB service must not start: each machine runs its own server.
  policy=/usr/sbin/policy-rc.d made_policy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod +x "$policy"
    made_policy=1
  fi
  # wine32 is an i386 package.
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  if ((made_policy)); then $sudo rm -f "$policy"; fi
fi
