#!/usr/bin/env bash
# A short, seeded libFuzzer run of every fuzz target (the `fuzz` preset, clang). Each target starts from
# its seed corpus in <layer>/fuzz/corpus/<name>; new inputs go to build/fuzz/corpus/<name>, never into
# the sources. A crash or a broken invariant fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${FUZZ_RUNS:-50000}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_targets

status=0
while IFS= read -r fuzzer; do
  name="$(basename "$fuzzer")"
  name="${name#fuzz_}"
  work="build/fuzz/corpus/$name"
  mkdir -p "$work"
  seeds=()
  while IFS= read -r dir; do seeds+=("$dir"); done < <(find . -path ./build -prune -o -type d -path "*/fuzz/corpus/$name" -print)
  echo "fuzz: $name ($runs runs)"
  if ! "$fuzzer" -seed=1 -runs="$runs" -max_total_time=30 -print_final_stats=0 "$work" "${seeds[@]}" \
      >"build/fuzz/$name.log" 2>&1; then
    echo "fuzz: $name FAILED, see build/fuzz/$name.log" >&2
    tail -n 30 "build/fuzz/$name.log" >&2
    status=1
  fi
done < <(find build/fuzz -type f -executable -name 'fuzz_*' -not -path '*/CMakeFiles/*' | sort)

exit "$status"
