#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; quiet and quick when all are there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  zlib1g-dev libdeflate-dev libbz2-dev libjpeg-dev libtinyxml-dev libzip-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  unzip p7zip-full libxml2-utils libjpeg-turbo-progs strace
  mono-mcs mono-runtime
  locales clang libclang-rt-14-dev
  libegl-dev libgl-dev libglu1-mesa-dev libglew-dev libgl1-mesa-dri
  libpng-dev libexpat1-dev
  libacl1-dev libattr1-dev acl attr
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -ne 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq >/dev/null
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A decimal-comma locale, for the tests that show the host's locale never reaches a file.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "setup: generating de_DE.UTF-8"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
fi
