#!/usr/bin/env bash
# Configures and builds into build/ (ccache keeps rebuilds short).
set -euo pipefail
cd "$(dirname "$0")/.."
extra=("$@")
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
elif [ ${#extra[@]} -gt 0 ]; then
  cmake -S . -B build "${extra[@]}" >/dev/null
fi
ninja -C build
