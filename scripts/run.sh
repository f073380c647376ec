#!/usr/bin/env bash
# Sets up, builds and starts Kelvora. Any arguments go to the program (a
# data file to open).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "Kelvora is a desktop program and this machine has no display (DISPLAY is not set)." >&2
  echo "It was built into build/release/bin; start it from a graphical session." >&2
  exit 1
fi
# The log goes to the user's data folder, never into the source tree beside
# the freshly built program.
export KELVORA_LOG_DIR="${KELVORA_LOG_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Kelvora}"
mkdir -p "$KELVORA_LOG_DIR"
exec build/release/bin/Kelvora "$@"
