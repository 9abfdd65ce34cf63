#!/usr/bin/env bash
# Sets up the machine, builds everything optimised and runs the example.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"

build="${TOV_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTOV_BUILD_TESTS=OFF -DTOV_BUILD_EXAMPLES=ON -DTOV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
"$build/examples/tov_example" "$@"
