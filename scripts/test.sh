#!/usr/bin/env bash
# Sets up the machine, builds the sanitizer test tree and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"

build="${TOV_TEST_BUILD_DIR:-$root/build-test}"
# Clones in other folders of the same machine share the compiler cache. The compiler's own
# dependency output stands in for a second preprocessor run on every cache miss.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_DEPEND="${CCACHE_DEPEND:-1}"
jobs="$(nproc)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
      -DTOV_SANITIZE=ON -DTOV_BUILD_TESTS=ON -DTOV_BUILD_EXAMPLES=OFF -DTOV_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The GoogleTest entries run their tests in an order shuffled with a seed drawn for each run and
# printed here, so that no test leans on what an earlier one left behind; TOV_TEST_SEED=N repeats
# the order of a run, TOV_TEST_SEED=0 keeps file order.
export TOV_TEST_SEED="${TOV_TEST_SEED:-$(((RANDOM * 32768 + RANDOM) % 99999 + 1))}"
if [ "$TOV_TEST_SEED" -gt 0 ] 2>/dev/null; then
  echo "tests: shuffled with seed $TOV_TEST_SEED (TOV_TEST_SEED=$TOV_TEST_SEED bash scripts/test.sh repeats the order)"
fi
status=0
# The GoogleTest entries carry a limit of their own (tests/CMakeLists.txt) that leaves each time to
# print its verdict; this one is for the other entries.
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300 || status=$?
# Totals over the GoogleTest entries, from the summary line each prints last.
tests=0 entries=0
while read -r _ count _; do
  tests=$((tests + count)) entries=$((entries + 1))
done < <(grep -E '^gtest_entry: [0-9]+ tests?: ' "$build/Testing/Temporary/LastTest.log" || true)
echo "tests: $tests GoogleTest tests in $entries entries"
if [ "$status" -ne 0 ]; then exit "$status"; fi

# Fuzz targets: a clang tree of their own (libFuzzer), each target run for a bounded time. The
# corpus starts from the seed inputs the targets write themselves, all kept even where one adds no
# coverage over a smaller one, so that mutations start from every kind of entry. The tree is built
# without optimisation: that halves its build, costs the bounded runs some speed and keeps every check.
if command -v clang++ >/dev/null 2>&1; then
  fuzz_build="${TOV_FUZZ_BUILD_DIR:-$build-fuzz}"
  fuzz_time="${TOV_FUZZ_SECONDS:-30}"
  CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only -O0" -DTOV_SANITIZE=ON -DTOV_BUILD_FUZZ=ON \
        -DTOV_BUILD_TESTS=OFF -DTOV_BUILD_EXAMPLES=OFF -DTOV_WERROR=ON >/dev/null
  cmake --build "$fuzz_build" --parallel "$jobs" --target fuzz_wqfx_file fuzz_wqfx_entry fuzz_wqf_legacy
  for target in fuzz_wqfx_file fuzz_wqfx_entry fuzz_wqf_legacy; do
    # A legacy file of a few kilobytes may decompress to 256 MiB. The slowest such input known (45 kB,
    # 128 element blocks whose 2 MiB sections repeat one hexahedron) takes about 200 s here and 70 s
    # optimised, most of both in bzip2 compressing the copy, which runs as fast in either build;
    # its parse and read take 2 s optimised, and the target's own code runs about 8 times as long
    # here (a file of zero nodes at the bound: 5.6 s optimised, 45 s here). So an input of more
    # than 400 s, or one that asks for a quarter gigabyte at once, is a fault.
    limits=(-rss_limit_mb=2048 -timeout=20)
    if [ "$target" = fuzz_wqf_legacy ]; then limits=(-rss_limit_mb=1024 -malloc_limit_mb=256 -timeout=400); fi
    corpus="$fuzz_build/corpus/$target"
    mkdir -p "$corpus"
    echo "fuzz: $target for ${fuzz_time}s"
    regressions=()
    if [ -d "$root/tests/fuzz/regressions/$target" ]; then regressions=("$root/tests/fuzz/regressions/$target"); fi
    TOV_FUZZ_SEED_DIR="$corpus" "$fuzz_build/tests/fuzz/$target" -max_total_time="$fuzz_time" -keep_seed=1 \
        "${limits[@]}" -artifact_prefix="$fuzz_build/" "$corpus" "${regressions[@]}" >"$fuzz_build/$target.log" 2>&1 || {
      tail -n 60 "$fuzz_build/$target.log"; exit 1; }
  done
else
  echo "fuzz: clang++ not installed, fuzz targets not run" >&2
  exit 1
fi
