#!/usr/bin/env bash
# Sets up the machine, builds the sanitizer test tree and runs every test. Every stage runs even
# after an earlier one failed; the script ends naming each stage that failed.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The checkout before the run (nothing in CI's fresh clone): the end names what the run changed in it.
checkout_before=""
if [ -e "$root/.git" ]; then checkout_before="$(git -C "$root" status --porcelain --untracked-files=all 2>/dev/null)"; fi
bash "$root/scripts/setup.sh" || exit 1

build="${TOV_TEST_BUILD_DIR:-$root/build-test}"
# Clones in other folders of the same machine share the compiler cache: paths under the clone are
# hashed relative to it, and so is the build folder, which ccache otherwise hashes whole when
# compiling with debug information (the debug information of a cached object then names the
# folder of the clone that compiled it first). The compiler's own dependency output stands in for
# a second preprocessor run on every cache miss.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export CCACHE_DEPEND="${CCACHE_DEPEND:-1}"
jobs="${TOV_JOBS:-$(nproc)}"
# A shard of a run selects only some tests; the test launcher clears every GTEST_ variable as well.
unset GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX GTEST_SHARD_STATUS_FILE

failed=()
stage_failed() {
  failed+=("$1")
  echo "test.sh: FAILED: $1" >&2
}

# ---- Sanitizer tree: GoogleTest tests, the other checks and the C# clients ----
# How a test's verdict is reached: tests/launcher/TestLauncher.cpp; what configure checks:
# cmake/TestTreeChecks.cmake.
# The build goes on past a failing file, so that what did build still runs (a test binary that
# did not build shows as its own failing test).
mkdir -p "$build"
if ! cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
      -DTOV_SANITIZE=ON -DTOV_BUILD_TESTS=ON -DTOV_BUILD_EXAMPLES=OFF -DTOV_WERROR=ON >"$build/configure.log" 2>&1; then
  cat "$build/configure.log"
  stage_failed "sanitizer tree configure"
elif ! cmake --build "$build" --parallel "$jobs" -- -k 0; then
  stage_failed "sanitizer tree build"
fi
if [ -f "$build/CTestTestfile.cmake" ]; then
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  # One run for both, so that the clients share the cores with the GoogleTest tests; the failed
  # tests tell the stages apart. A run that fails without a failed test (a test binary that could
  # not list its tests, say) fails the first.
  failed_list="$build/Testing/Temporary/LastTestsFailed.log"
  rm -f "$failed_list"
  # Its output is kept for the closing lines, which name the tests that did not run.
  ctest_log="$build/ctest.log"
  if ! ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --no-tests=error --timeout 300 2>&1 |
      tee "$ctest_log"; then
    if [ ! -s "$failed_list" ] || grep -qv ':binding\.csharp\.' "$failed_list"; then
      stage_failed "sanitizer tests (GoogleTest and export checks)"
    fi
    if [ -s "$failed_list" ] && grep -q ':binding\.csharp\.' "$failed_list"; then stage_failed "C# clients"; fi
  fi
  # grep reads the whole listing: with -q it would end the pipe early, and pipefail fail it.
  if ! ctest --test-dir "$build" -N -L '^csharp$' | grep 'binding\.csharp\.' >/dev/null; then
    stage_failed "C# clients: none is registered (tests/binding/csharp/CMakeLists.txt not configured?)"
  fi
else
  stage_failed "sanitizer tests and C# clients: not run, the tree was not configured"
fi

# ---- Optimised tree: what the README's first command builds and runs ----
# The example, every benchmark and the managed example, as scripts/run-example.sh builds them, with
# warnings as errors; the example must pass its own check. Then every benchmark runs once at a
# small size (its CTest test in bench/CMakeLists.txt), so that one which no longer runs through
# fails here, named.
release="${TOV_RELEASE_BUILD_DIR:-$build-release}"
mkdir -p "$release"
if ! TOV_BUILD_DIR="$release" TOV_WERROR=ON TOV_JOBS="$jobs" bash "$root/scripts/run-example.sh" \
      >"$release/ci.log" 2>&1; then
  tail -n 60 "$release/ci.log"
  stage_failed "optimised tree: build or example (log: $release/ci.log)"
else
  if [ ! -f "$release/examples/managed/Example.exe" ]; then
    stage_failed "optimised tree: the managed example was not built"
  fi
  bench_failed="$release/bench/Testing/Temporary/LastTestsFailed.log"
  rm -f "$bench_failed"
  if ! ctest --test-dir "$release/bench" --output-on-failure --parallel "$jobs" --no-tests=error \
        >"$release/bench.log" 2>&1; then
    tail -n 60 "$release/bench.log"
    benchmarks="$(cut -d: -f2- "$bench_failed" 2>/dev/null | paste -sd' ' -)"
    stage_failed "optimised tree: benchmarks at a small size: ${benchmarks:-none ran} (log: $release/bench.log)"
  fi
fi

# ---- Installed SDK: a project of its own builds the README's program against it ----
# The optimised tree is installed into a prefix under it, and each public header installed must
# compile on its own there. examples/consumer/ finds the package with find_package and builds the
# program the README shows (its text between the two marker lines), with warnings as errors; the
# program writes and reads back files of non-ASCII names with non-ASCII passwords (one of each
# beyond the BMP), which 7z then tests with the password given as UTF-8.
sdk="$release/sdk"
consumer="$release/consumer"
check_installed_sdk() {
  rm -rf "$sdk" "$consumer" "$consumer-subdirectory"
  cmake --install "$release" --prefix "$sdk" || return 1
  local library header name
  for library in libTorvaneModelKitCore_impl.so libTorvaneModelKitWQFx_impl.so; do
    [ -f "$sdk/lib/$library" ] || { echo "$library is not installed in $sdk/lib"; return 1; }
  done
  for header in "$sdk"/include/TorvaneModelKit/*/*.h; do
    printf '#include "%s"\n' "$(basename "$header")" |
      c++ -std=c++17 -Wall -Wextra -Werror -fsyntax-only -I"$sdk/include/TorvaneModelKit/TovCore" \
          -I"$sdk/include/TorvaneModelKit/TovWQFx" -x c++ - || { echo "$header does not compile on its own"; return 1; }
  done
  cmake -S "$root/examples/consumer" -B "$consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$sdk" \
        -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" || return 1
  cmake --build "$consumer" || return 1
  local named password
  for named in "Prüfung.wqfx:päss" "Prüfung 📐.wqfx:päss🔑"; do
    name="${named%%:*}"
    password="${named#*:}"
    (cd "$consumer" && ./readme_program "$name" "$password") || return 1
    LC_ALL=C.UTF-8 7z t -p"$password" "$consumer/$name" || return 1
  done
  # Added with add_subdirectory instead, the SDK brings neither tests, examples nor install rules,
  # nor needs GoogleTest (configured only: its build is the optimised tree's).
  cmake -S "$root/examples/consumer" -B "$consumer-subdirectory" -G Ninja -DTORVANE_MODEL_KIT_SOURCE_DIR="$root" \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON || return 1
  local targets
  targets="$(ninja -C "$consumer-subdirectory" -t targets all)" || return 1
  if grep -E '^(test_|tov_test_|tov_example|tov_managed_example)[^ ]*:' <<<"$targets"; then
    echo "add_subdirectory of the SDK builds the targets above"
    return 1
  fi
  grep -q '^readme_program:' <<<"$targets" || { echo "add_subdirectory: no readme_program target"; return 1; }
  if grep -q '^install:' <<<"$targets"; then echo "add_subdirectory of the SDK brings its install rules"; return 1; fi
}
if [ ! -f "$release/cmake_install.cmake" ]; then
  stage_failed "installed SDK: not run, the optimised tree was not configured"
elif ! check_installed_sdk >"$release/sdk.log" 2>&1; then
  tail -n 60 "$release/sdk.log"
  stage_failed "installed SDK: install, consumer build or run (log: $release/sdk.log)"
fi

# ---- Fuzz targets: a clang tree of their own (libFuzzer) ----
# Each target first runs every input kept in tests/fuzz/regressions/<target>/ whole, one process
# per input so that a failure names it, then runs for a bounded time. The corpus of the timed run
# starts from the seed inputs the targets write themselves and from those kept inputs, all kept
# even where one adds no coverage over a smaller one, so that mutations start from every kind of
# entry (seeds are cut to 1 MiB there, hence the whole runs). The tree is built without
# optimisation: that halves its build, costs the bounded runs some speed and keeps every check.
# The targets are those tests/fuzz/CMakeLists.txt defines (the configure writes their list); a
# configure that fails ends the stage, as no list of targets is then known.
fuzz_stage() {
  if ! command -v clang++ >/dev/null 2>&1; then
    stage_failed "fuzzing: clang++ not installed"
    return
  fi
  fuzz_build="${TOV_FUZZ_BUILD_DIR:-$build-fuzz}"
  fuzz_time="${TOV_FUZZ_SECONDS:-30}"
  mkdir -p "$fuzz_build"
  rm -f "$fuzz_build/fuzz-targets.txt"
  if ! CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only -O0" -DTOV_SANITIZE=ON -DTOV_BUILD_FUZZ=ON \
        -DTOV_BUILD_TESTS=OFF -DTOV_BUILD_EXAMPLES=OFF -DTOV_WERROR=ON >"$fuzz_build/configure.log" 2>&1; then
    cat "$fuzz_build/configure.log"
    stage_failed "fuzz tree configure (so no fuzz target was built or run)"
    return
  fi
  fuzz_targets=()
  if [ -s "$fuzz_build/fuzz-targets.txt" ]; then mapfile -t fuzz_targets <"$fuzz_build/fuzz-targets.txt"; fi
  if [ "${#fuzz_targets[@]}" -eq 0 ]; then
    stage_failed "fuzzing: the fuzz tree lists no fuzz target"
  elif ! cmake --build "$fuzz_build" --parallel "$jobs" --target "${fuzz_targets[@]}" -- -k 0; then
    stage_failed "fuzz tree build"
  fi
  # Every folder of kept inputs belongs to a target: a misspelt one would never be replayed.
  for kept in "$root"/tests/fuzz/regressions/*; do
    name="$(basename "$kept")"
    if [ ! -d "$kept" ] || ! printf '%s\n' "${fuzz_targets[@]}" | grep -xF -- "$name" >/dev/null; then
      stage_failed "fuzzing: tests/fuzz/regressions/$name names no fuzz target"
    fi
  done
  for target in "${fuzz_targets[@]}"; do
    binary="$fuzz_build/tests/fuzz/$target"
    if [ ! -x "$binary" ]; then
      stage_failed "fuzzing $target: not built"
      continue
    fi
    # A legacy file of a few kilobytes may decompress to 256 MiB. The slowest such input known (45 kB,
    # 128 element blocks whose 2 MiB sections repeat one hexahedron) takes about 200 s here and 70 s
    # optimised, most of both in bzip2 compressing the copy, which runs as fast in either build;
    # its parse and read take 2 s optimised, and the target's own code runs about 8 times as long
    # here (a file of zero nodes at the bound: 5.6 s optimised, 45 s here). So an input of more
    # than 400 s, or one that asks for a quarter gigabyte at once, is a fault.
    limits=(-rss_limit_mb=2048 -timeout=20)
    if [ "$target" = fuzz_wqf_legacy ]; then limits=(-rss_limit_mb=1024 -malloc_limit_mb=256 -timeout=400); fi
    regressions=()
    kept="$root/tests/fuzz/regressions/$target"
    if [ -d "$kept" ]; then
      regressions=("$kept")
      for input in "$kept"/*; do
        [ -f "$input" ] || continue
        log="$fuzz_build/$target.regression.log"
        if ! "$binary" "${limits[@]}" -artifact_prefix="$fuzz_build/" "$input" >"$log" 2>&1; then
          tail -n 60 "$log"
          stage_failed "fuzzing $target: kept input ${input#"$root/"}"
        fi
      done
    fi
    corpus="$fuzz_build/corpus/$target"
    mkdir -p "$corpus"
    echo "fuzz: $target for ${fuzz_time}s"
    if ! TOV_FUZZ_SEED_DIR="$corpus" "$binary" -max_total_time="$fuzz_time" -keep_seed=1 \
        "${limits[@]}" -artifact_prefix="$fuzz_build/" "$corpus" "${regressions[@]}" >"$fuzz_build/$target.log" 2>&1; then
      tail -n 60 "$fuzz_build/$target.log"
      stage_failed "fuzzing $target (log: $fuzz_build/$target.log)"
    fi
  done
}
fuzz_stage

# ---- The checkout: a run leaves it as it was ----
# Every stage writes into its own build folder, which git ignores, and tests only read what the
# checkout holds. A file the run added, changed or removed there is named. (Where the checkout had
# changes of its own before the run, only the lines the run added to git status count.)
if [ -e "$root/.git" ]; then
  if ! checkout_after="$(git -C "$root" status --porcelain --untracked-files=all 2>&1)"; then
    stage_failed "checkout: git status failed: $checkout_after"
  else
    changed="$(comm -13 <(printf '%s\n' "$checkout_before" | sort) <(printf '%s\n' "$checkout_after" | sort) | sed '/^$/d')"
    if [ -n "$changed" ]; then
      echo "test.sh: the run changed the checkout (git status --porcelain):" >&2
      printf '%s\n' "$changed" | sed 's/^/  /' >&2
      stage_failed "the run changed the checkout: $(printf '%s\n' "$changed" | cut -c4- | paste -sd' ' -)"
    fi
  fi
fi

# The tests that did not run are named, and do not fail the run: those the test skipped and those
# GoogleTest's DISABLED_ keeps from running (CTest's closing list of the sanitizer run names both).
not_run() {
  [ -f "${ctest_log:-}" ] || return 0
  awk -v kind="($1)" '/^The following tests did not run:$/ { listing = 1; next }
                      listing && /^$/ { listing = 0 }
                      listing && $NF == kind { sub(/^[ \t]*[0-9]+ - /, ""); sub(/ \([A-Za-z ]+\)$/, ""); print }' "$ctest_log"
}
for kind in Skipped Disabled; do
  mapfile -t names < <(not_run "$kind")
  echo "test.sh: ${#names[@]} test(s) ${kind,,}${names[*]:+:}"
  for name in "${names[@]}"; do echo "  $name"; done
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "test.sh: ${#failed[@]} stage(s) failed:" >&2
  for stage in "${failed[@]}"; do echo "  $stage" >&2; done
  exit 1
fi
echo "test.sh: every stage passed"
