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
ctest --preset debug
