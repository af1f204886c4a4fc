#!/usr/bin/env bash
# Configures and builds into build/: the targets named as arguments (vorlanta: the program
# alone), or everything, the tests too, when none is named.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ $# -gt 0 ]; then
  cmake --build build --target "$@"
else
  cmake --build build
fi
