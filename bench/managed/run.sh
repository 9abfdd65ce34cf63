#!/usr/bin/env bash
# Runs bench_wqfx_roundtrip and its managed twin on the same model and prints how much longer
# the managed client takes, writing and reading (goal: at most 1.3 times the native API).
#   bench/managed/run.sh BUILD_DIR [directory] [lattice edge]
# BUILD_DIR is an optimised build of the benchmarks (scripts/run-example.sh's); the two programs
# are brought up to date there first.
set -euo pipefail
case "${1:-}" in
  --help|-h) echo "usage: bench/managed/run.sh BUILD_DIR [directory] [lattice edge]"; exit 0 ;;
  "") echo "usage: bench/managed/run.sh BUILD_DIR [directory] [lattice edge]" >&2; exit 2 ;;
esac
build="$1"; shift
cmake --build "$build" --target bench_wqfx_roundtrip bench_managed_roundtrip TorvaneModelKitCore_impl TorvaneModelKitWQFx_impl >/dev/null

native="$("$build/bench/bench_wqfx_roundtrip" "$@")"
managed="$(LD_LIBRARY_PATH="$build/binding/core:$build/binding/wqfx" mono "$build/bench/managed/BenchRoundtrip.exe" "$@")"
echo "$native" | grep -E "^(API write|API read) "
echo "$managed" | grep -E "^managed (write|read) "
seconds() { echo "$1" | awk -v key="$2" '$0 ~ "^" key " " { for (i = 1; i <= NF; ++i) if ($(i + 1) == "s") { print $i; exit } }'; }
awk -v nw="$(seconds "$native" "API write")" -v nr="$(seconds "$native" "API read")" \
    -v mw="$(seconds "$managed" "managed write")" -v mr="$(seconds "$managed" "managed read")" \
    'BEGIN { printf "managed/native write  %8.2f\nmanaged/native read   %8.2f\n", mw / nw, mr / nr }'
