#!/usr/bin/env bash
# Sets up, builds and runs the whole Kelvora test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR=${KELVORA_BUILD_DIR:-build/release}
export QT_QPA_PLATFORM=offscreen
(cd "$BUILD_DIR" && ctest --output-on-failure --timeout 600 -j "$(nproc)")
