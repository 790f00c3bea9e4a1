#!/usr/bin/env bash
# Installs every system package the build, the program and the tests need.
# Idempotent: apt-get skips what is already there. Run as root or through sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-translations-l10n libsqlite3-dev
  libqt6sql6-psql postgresql postgresql-contrib
  libgl-dev
  libcurl4-openssl-dev nlohmann-json3-dev libzip-dev libpugixml-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  clang-14 libclang-rt-14-dev
  poppler-utils xvfb xauth
  python3 python3-dbf python3-dbfread libdbd-xbase-perl
  fonts-dejavu-core
  locales
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "Lancez ce script en tant que root, ou installez sudo." >&2
    exit 1
  fi
  SUDO="sudo"
fi

missing=()
# Node.js runs the independent CPA-005 writer the deposit-file tests compare with.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The users' locale: the tests run a second time under it (decimal comma in the C
# library), so that no conversion of numbers depends on the desktop's language.
if ! locale -a 2>/dev/null | grep -qix 'fr_CA\.utf-\?8'; then
  if grep -q '^# *fr_CA.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    $SUDO sed -i 's/^# *\(fr_CA.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -q '^fr_CA.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'fr_CA.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen
fi

# The independent CPA-005 writer (npm package pinned by tests/oracles/package-lock.json),
# installed beside its script, without running any package script. The comparison test
# skips with a message when it could not be installed.
if command -v npm >/dev/null 2>&1; then
  (cd "$(dirname "$0")/../tests/oracles" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) \
    || echo "Le programme de comparaison CPA-005 n'a pas pu être installé ; son test sera sauté." >&2
fi
