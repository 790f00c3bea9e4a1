#!/usr/bin/env bash
# Installs the dependencies, builds the program and starts it on the demo company.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
cmake -S . -B build -G Ninja -DLUMBRA_BUILD_TESTS=OFF
cmake --build build --target lumbra
exec ./build/src/app/ui/lumbra --demo "$@"
