#!/usr/bin/env bash
# Sets up a fresh machine, builds the program (not the tests), and starts it (under Xvfb when
# there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh vorlanta
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a build/bin/vorlanta
fi
exec build/bin/vorlanta
