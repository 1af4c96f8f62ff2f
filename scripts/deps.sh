#!/usr/bin/env bash
# Installs from Debian's packages what the build and the tests need and is missing.
# Idempotent: a machine that has everything is left alone.
set -euo pipefail

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

for p in cmake make g++ googletest libgtest-dev libbenchmark-dev \
         g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 \
         clang clang-format libclang-rt-dev python3 python3-jsonschema openssl libssl-dev libcli11-dev nlohmann-json3-dev osslsigncode zip; do
  have "$p" || need+=("$p")
done
have wine32:i386 || need+=(wine32:i386)
have wine || need+=(wine)

[ ${#need[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
echo "deps: installing ${need[*]}" >&2
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
