#!/usr/bin/env bash
# Sets up a fresh machine when needed, builds the debug configuration with address and
# undefined-behaviour sanitizers, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset debug
cmake --build --preset debug
ctest --preset debug
