#!/usr/bin/env bash
# Installs the Debian packages the build needs, in one apt-get call, when any is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev libasio-dev libssl-dev
  libzip-dev zipcmp zipmerge ziptool libpugixml-dev libsqlite3-dev libqrencode-dev libfmt-dev
  libcli11-dev libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libbenchmark-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libfreetype-dev libpng-dev libstb-dev clang libclang-rt-14-dev
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
