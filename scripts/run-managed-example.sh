#!/usr/bin/env bash
# Builds the two libraries optimised and runs the managed example against them with mono: it
# writes a small encrypted result file (example-managed.wqfx in the build folder unless arguments
# are given), reads it back and checks it.  Arguments: [FILE] [--password TEXT]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"

build="${TOV_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOV_BUILD_TESTS=OFF -DTOV_BUILD_EXAMPLES=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target TorvaneModelKitCore_impl TorvaneModelKitWQFx_impl tov_managed_example
# Without arguments the file goes into the build folder, so the checkout stays clean.
if [ "$#" -eq 0 ]; then set -- "$build/example-managed.wqfx"; fi
LD_LIBRARY_PATH="$build/binding/core:$build/binding/wqfx${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    mono "$build/examples/managed/Example.exe" "$@"
