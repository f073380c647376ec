#!/usr/bin/env bash
# Configures and builds Kelvora (program, library, tests, benchmarks) into
# build/release. Usage: scripts/build.sh [extra cmake arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KELVORA_BUILD_DIR:-build/release}
JOBS=${KELVORA_JOBS:-$(nproc)}
if [[ ! -f "$BUILD_DIR/CMakeCache.txt" ]]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build "$BUILD_DIR" --parallel "$JOBS"
