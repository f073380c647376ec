#!/usr/bin/env bash
# Configures and builds Kelvora (program, library, tests, benchmarks) into
# build/release. Usage: scripts/build.sh [extra cmake arguments]
# KELVORA_BUILD_TARGETS, when set, names the targets to build instead of all.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KELVORA_BUILD_DIR:-build/release}
JOBS=${KELVORA_JOBS:-$(nproc)}
if [[ ! -f "$BUILD_DIR/CMakeCache.txt" ]]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
# shellcheck disable=SC2086 # the targets are a list of words
cmake --build "$BUILD_DIR" --parallel "$JOBS" ${KELVORA_BUILD_TARGETS:+--target $KELVORA_BUILD_TARGETS}
