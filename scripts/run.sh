#!/usr/bin/env bash
# Sets up a fresh machine when needed, builds the release configuration and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset release
cmake --build --preset release
./build/release/engine/demo/engine_demo
