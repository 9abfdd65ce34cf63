#!/usr/bin/env bash
# Runs one CTest entry of GoogleTest tests: a whole test binary, or the shard of it that
# GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX select.
# Usage: gtest_entry.sh [--ordered] BINARY
#
# The entry passes only when the process exits with 0 and GoogleTest's own report (its XML file,
# and the premature-exit file it leaves behind when the process ends inside a test) shows that every
# test listed for the entry ran and passed: a test that ends the process, even with status 0, fails
# the entry. When the process dies inside a test, that test is named and the tests that had not run
# yet run in a fresh process, again until all have run, so that every failing test shows at once.
#
# TOV_TEST_SEED=N (1 to 99999) runs the tests in the order GoogleTest's shuffle gives that seed;
# --ordered keeps file order (checks that rely on what an earlier test of their process did).
set -u

ordered=0
if [ "${1:-}" = --ordered ]; then ordered=1; shift; fi
binary="$1"
total="${GTEST_TOTAL_SHARDS:-1}"
index="${GTEST_SHARD_INDEX:-0}"

work="$(mktemp -d "${TMPDIR:-/tmp}/gtest_entry.XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT

say() { printf 'gtest_entry: %s\n' "$*"; }

# ---- The tests of this entry --------------------------------------------------------------------
# GoogleTest's listing ignores sharding, so the whole list is taken and the shard picked as
# GoogleTest picks it: the runnable tests, in list order, whose position modulo the number of
# shards is the shard index. Should that rule ever change, the report and this list disagree and
# the entry fails, naming the tests.
if ! env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX "$binary" --gtest_list_tests >"$work/list" 2>&1; then
  cat "$work/list"
  say "FAILED: $binary could not list its tests"
  exit 1
fi
expected=()
suite=""
position=0
name_re='^[A-Za-z_][A-Za-z0-9_/]*$'
while IFS= read -r line; do
  line="${line%%  #*}"  # type and value parameters
  if [[ $line == "  "* ]]; then
    test="${line#  }"
    [[ -n $suite && $test =~ $name_re ]] || continue
    case "$suite/$test" in DISABLED_* | */DISABLED_*) continue ;; esac
    if ((position % total == index)); then expected+=("$suite.$test"); fi
    position=$((position + 1))
  elif [[ $line == *. && ${line%.} =~ $name_re ]]; then
    suite="${line%.}"
  fi
done <"$work/list"

options=(--gtest_color=no)
seed="${TOV_TEST_SEED:-0}"
if ((ordered)); then
  options+=(--gtest_shuffle=0)
elif [[ $seed =~ ^[0-9]+$ ]] && ((seed > 0)); then
  options+=(--gtest_shuffle --gtest_random_seed="$seed")
fi

# ---- Results ------------------------------------------------------------------------------------
declare -A result  # test -> passed, failed, skipped, ended (the process ended inside it)
declare -A listed
for test in "${expected[@]}"; do listed[$test]=1; done
unexpected=()

# Reads the results of a run that completed from its XML report.
read_report() {
  local line name="" status="" outcome="" failed=0 inside=""
  local case_re='^ *<testcase name="([^"]*)".* status="([a-z]*)" result="([a-z]*)".* classname="([^"]*)"(.*)$'
  finish() {
    local verdict
    if [ "$status" != run ]; then return; fi
    if ((failed)); then verdict=failed; elif [ "$outcome" = skipped ]; then verdict=skipped; else verdict=passed; fi
    if [ -n "${listed[$name]:-}" ]; then result[$name]=$verdict; else unexpected+=("$name"); fi
  }
  while IFS= read -r line; do
    if [ -n "$inside" ]; then
      [[ $line == *"</$inside>" ]] && inside=""
      continue
    fi
    if [[ $line =~ $case_re ]]; then
      name="${BASH_REMATCH[4]}.${BASH_REMATCH[1]}" status="${BASH_REMATCH[2]}" outcome="${BASH_REMATCH[3]}" failed=0
      if [[ ${BASH_REMATCH[5]} == *"/>" ]]; then finish; name=""; fi
    elif [[ -n $name && $line =~ ^\ *\<(failure|skipped)\  ]]; then
      [ "${BASH_REMATCH[1]}" = failure ] && failed=1
      [[ $line == *"</${BASH_REMATCH[1]}>" ]] || inside="${BASH_REMATCH[1]}"
    elif [[ -n $name && $line =~ ^\ *\</testcase\> ]]; then
      finish
      name=""
    fi
  done <"$1"
}

# Reads what a run that died printed; names the test it died in.
read_log() {
  local line running=""
  local ok_re='\[       OK \] ([^ ,]+)( \(|$)' failed_re='\[  FAILED  \] ([^ ,]+)( \(|,|$)'
  local skipped_re='\[  SKIPPED \] ([^ ,]+)( \(|$)' run_re='\[ RUN      \] ([^ ,]+)$'
  while IFS= read -r line; do
    if [[ $line =~ $run_re ]]; then running="${BASH_REMATCH[1]}"
    elif [[ $line =~ $ok_re ]]; then result[${BASH_REMATCH[1]}]=passed; running=""
    elif [[ $line =~ $failed_re ]]; then result[${BASH_REMATCH[1]}]=failed; running=""
    elif [[ $line =~ $skipped_re ]]; then result[${BASH_REMATCH[1]}]=skipped; running=""
    fi
  done <"$1"
  ended_in="$running"
  if [ -n "$running" ]; then result[$running]=ended; fi
}

describe() {
  if (($1 > 128)); then echo "signal $(($1 - 128))"; else echo "status $1"; fi
}

# ---- Runs ---------------------------------------------------------------------------------------
pending=("${expected[@]}")
runs=0
entry_failed=0
while :; do
  runs=$((runs + 1))
  rm -f "$work/premature" "$work/report.xml"
  if ((runs == 1)); then
    filter=()
    shard=()
  else
    # A fresh process for the tests that have not run; the filter selects them, so no sharding.
    joined="$(IFS=:; echo "${pending[*]}")"
    filter=(--gtest_filter="$joined")
    shard=(-u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX)
  fi
  env "${shard[@]}" TEST_PREMATURE_EXIT_FILE="$work/premature" \
      "$binary" "${options[@]}" --gtest_output="xml:$work/report.xml" "${filter[@]}" 2>&1 | tee "$work/log"
  status="${PIPESTATUS[0]}"
  ((status == 0)) || entry_failed=1
  if [ ! -e "$work/premature" ] && [ -s "$work/report.xml" ]; then
    read_report "$work/report.xml"
    if ((status != 0)); then
      clean=1
      for test in "${expected[@]}"; do [ "${result[$test]:-}" = failed ] && clean=0; done
      ((clean == 0)) || say "the process exited with $(describe "$status") after its tests"
    fi
    break
  fi
  entry_failed=1
  ended_in=""
  read_log "$work/log"
  if [ -n "$ended_in" ]; then
    say "the process ended with $(describe "$status") inside $ended_in"
  else
    say "the process ended with $(describe "$status") outside any test"
  fi
  left=()
  for test in "${pending[@]}"; do [ -n "${result[$test]:-}" ] || left+=("$test"); done
  if ((${#left[@]} == 0)); then break; fi
  if ((${#left[@]} == ${#pending[@]})); then
    say "no test ran in that process: ${#left[@]} tests not run"
    break
  fi
  pending=("${left[@]}")
  say "running the ${#pending[@]} tests that had not run in a fresh process"
done

# ---- Verdict ------------------------------------------------------------------------------------
passed=0 skipped=0
failed=() ended=() notrun=()
for test in "${expected[@]}"; do
  case "${result[$test]:-}" in
    passed) passed=$((passed + 1)) ;;
    skipped) skipped=$((skipped + 1)) ;;
    failed) failed+=("$test") ;;
    ended) ended+=("$test") ;;
    *) notrun+=("$test") ;;
  esac
done
((${#failed[@]} + ${#ended[@]} + ${#notrun[@]} + ${#unexpected[@]} == 0)) || entry_failed=1

noun=tests
((${#expected[@]} != 1)) || noun=test
summary="${#expected[@]} $noun: $passed passed"
((skipped == 0)) || summary+=", $skipped skipped"
((${#failed[@]} == 0)) || summary+=", ${#failed[@]} failed"
((${#ended[@]} == 0)) || summary+=", ${#ended[@]} ended the process"
((${#notrun[@]} == 0)) || summary+=", ${#notrun[@]} not run"
((runs == 1)) || summary+=" ($runs processes)"
for test in "${failed[@]}"; do say "failed: $test"; done
for test in "${ended[@]}"; do say "ended the process: $test"; done
for test in "${notrun[@]}"; do say "not run: $test"; done
for test in "${unexpected[@]}"; do say "ran but not listed for this entry: $test"; done
if ((entry_failed)); then
  say "$summary; FAILED"
  exit 1
fi
say "$summary"
