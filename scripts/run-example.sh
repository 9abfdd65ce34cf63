#!/usr/bin/env bash
# Sets up the machine, builds everything optimised (the libraries, the example, the benchmarks and
# the managed example) and runs the example, which writes a small result file (example.wqfx in the
# build folder unless a path is given), reads it back and checks it.
#   Arguments: [FILE] [--password TEXT]. TOV_BUILD_DIR: the build folder (build/);
#   TOV_JOBS: build jobs (all cores); TOV_WERROR=ON: warnings fail the build (as in CI).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"

build="${TOV_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTOV_BUILD_TESTS=OFF -DTOV_BUILD_EXAMPLES=ON -DTOV_BUILD_BENCH=ON -DTOV_WERROR="${TOV_WERROR:-OFF}" >/dev/null
cmake --build "$build" --parallel "${TOV_JOBS:-$(nproc)}"

# The last argument that is not an option (nor a password) is the file written.
file=""
prev=""
for arg in "$@"; do
  case "$arg" in
    --password|--password=*) ;;
    -*) ;;
    *) if [ "$prev" != "--password" ]; then file="$arg"; fi ;;
  esac
  prev="$arg"
done
args=("$@")
if [ -z "$file" ]; then
  file="$build/example.wqfx"
  args+=("$file")
fi
"$build/examples/tov_example" "${args[@]}"

echo
echo "To look into the file with outside tools:"
printf '  %-44s %s\n' "unzip -l $file" "lists the entries (their contents are encrypted)"
printf '  %-44s %s\n' "7z t -p'<password>' $file" "tests every entry with the password"
echo "The password is the example's demonstration password (kDemoPassword in examples/example_main.cpp)"
echo "unless one was given with --password."
