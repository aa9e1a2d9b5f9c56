#!/usr/bin/env bash
# Sets up a fresh machine when needed, builds the release configuration and runs the main job:
# localplatform on loopback and the client (morvandel) against it.
#
#   bash scripts/run.sh [--fresh] [--seconds N] [--window | --headless]
#
# With a display the client opens its window and runs until it is closed; without one, or with
# --headless, it runs headless for 20 s. --seconds N ends either after N seconds.
# The platform's data and the client's writable folder live under build/run/ and survive between runs
# (a second run finds the client current); --fresh starts both from nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=""
fresh=0
window=auto
while [ $# -gt 0 ]; do
  case "$1" in
    --fresh) fresh=1 ;;
    --seconds) seconds="$2"; shift ;;
    --window) window=1 ;;
    --headless) window=0 ;;
    *) echo "usage: $0 [--fresh] [--seconds N] [--window | --headless]" >&2; exit 2 ;;
  esac
  shift
done
if [ "$window" = auto ]; then
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then window=1; else window=0; fi
fi
client_args=()
if [ "$window" = 1 ]; then
  client_args+=(--window)
else
  client_args+=(--headless)
  seconds="${seconds:-20}"
fi
if [ -n "$seconds" ]; then client_args+=(--run-for "$seconds"); fi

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

./build/release/base/morvandel --launch "$run/platform/launch.json" --writable "$run/client" "${client_args[@]}"
