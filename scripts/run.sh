#!/usr/bin/env bash
# Sets up a fresh machine when needed, builds the release configuration and runs the main job:
# localplatform on loopback and the client (morvandel) against it.
#
#   bash scripts/run.sh [--fresh] [--seconds N]
#
# The platform's data and the client's writable folder live under build/run/ and survive between runs
# (a second run finds the client current); --fresh starts both from nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
fresh=0
while [ $# -gt 0 ]; do
  case "$1" in
    --fresh) fresh=1 ;;
    --seconds) seconds="$2"; shift ;;
    *) echo "usage: $0 [--fresh] [--seconds N]" >&2; exit 2 ;;
  esac
  shift
done

bash scripts/setup.sh
cmake --preset release
cmake --build --preset release

run=build/run
if [ "$fresh" = 1 ]; then rm -rf "$run"; fi
mkdir -p "$run"

rm -f "$run/platform/launch.json"
./build/release/localplatform/localplatform --data "$run/platform" > "$run/localplatform.log" 2>&1 &
platform=$!
trap 'kill $platform 2>/dev/null || true; wait $platform 2>/dev/null || true' EXIT

for _ in $(seq 1 100); do
  [ -f "$run/platform/launch.json" ] && break
  if ! kill -0 $platform 2>/dev/null; then cat "$run/localplatform.log" >&2; exit 1; fi
  sleep 0.1
done
[ -f "$run/platform/launch.json" ] || { echo "localplatform did not start" >&2; cat "$run/localplatform.log" >&2; exit 1; }
cat "$run/localplatform.log"

./build/release/base/morvandel --launch "$run/platform/launch.json" --writable "$run/client" --run-for "$seconds"
