#!/usr/bin/env bash
# Sets up a fresh machine when needed, builds the debug configuration with address and
# undefined-behaviour sanitizers, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset debug
cmake --build --preset debug
# A short seeded run of the libFuzzer targets, where clang is available.
if command -v clang++ >/dev/null 2>&1; then
  bash scripts/fuzz-smoke.sh
fi
# The window's tests draw on a display: without one, a virtual one (Xvfb) serves for the run.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1600x900x24 -nolisten tcp" ctest --preset debug
else
  ctest --preset debug
fi
