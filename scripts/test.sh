#!/usr/bin/env bash
# Installs the dependencies, builds everything with warnings as errors and runs every
# test twice: in the C locale, then in the users' locale (fr_CA.UTF-8, decimal comma).
# The tests that run on PostgreSQL too get a private cluster from CTest (fixture
# PgCluster, tests/support/pg_cluster.sh), started before them and stopped after.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
cmake -S . -B build -G Ninja -DLUMBRA_BUILD_TESTS=ON -DLUMBRA_WERROR=ON
cmake --build build
cd build
export QT_QPA_PLATFORM=offscreen
LC_ALL=C.UTF-8 ctest --output-on-failure --timeout 600 -j2
LC_ALL=fr_CA.UTF-8 LANG=fr_CA.UTF-8 ctest --output-on-failure --timeout 600 -j2
