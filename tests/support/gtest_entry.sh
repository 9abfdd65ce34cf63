#!/usr/bin/env bash
# Runs one CTest entry of GoogleTest tests: a whole test binary, or the shard of it that
# GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX select.
# Usage: gtest_entry.sh [--ordered] [--test-seconds N] [--entry-seconds N] BINARY
#
# The entry passes only when the process exits with 0, GoogleTest's own report (its XML file, and
# the premature-exit file it leaves behind when the process ends inside a test) shows that every
# test listed for the entry ran and passed, and the output shows no failed test, no test started
# twice in one process and no premature-exit file removed by another process (both the marks of a
# forked child that went on running tests). A test that ends the process, even with status 0,
# fails the entry.
# When the process dies inside a test, or a test runs for longer than --test-seconds (counted from
# its start), that test is named and the tests that had not run yet run in a fresh process, again
# until all have run, so that every failing test shows at once. After --entry-seconds the entry
# stops, naming the test it stopped in and the tests not run: set below CTest's limit, the entry
# always ends with its verdict.
#
# TOV_TEST_SEED=N (1 to 99999) runs the tests in the order GoogleTest's shuffle gives that seed;
# --ordered keeps file order (checks that rely on what an earlier test of their process did).
set -u

ordered=0
test_seconds=120
entry_seconds=420
while :; do
  case "${1:-}" in
    --ordered) ordered=1; shift ;;
    --test-seconds) test_seconds="$2"; shift 2 ;;
    --entry-seconds) entry_seconds="$2"; shift 2 ;;
    *) break ;;
  esac
done
binary="$1"
total="${GTEST_TOTAL_SHARDS:-1}"
index="${GTEST_SHARD_INDEX:-0}"
deadline=$((SECONDS + entry_seconds))

work="$(mktemp -d "${TMPDIR:-/tmp}/gtest_entry.XXXXXX")" || exit 1
group=""  # process group of the test process while it runs
cleanup() {
  # A process forked by this script may take a signal before it has dropped the traps (and
  # before BASHPID tells it apart).
  local self
  read -r self _ </proc/self/stat
  [ "$self" = "$$" ] || return 0
  if [ -n "$group" ]; then kill -KILL -- "-$group" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

say() { printf 'gtest_entry: %s\n' "$*"; }

# ---- The tests of this entry --------------------------------------------------------------------
# GoogleTest's listing ignores sharding, so the whole list is taken and the shard picked as
# GoogleTest picks it: the runnable tests, in list order, whose position modulo the number of
# shards is the shard index. Should that rule ever change, the report and this list disagree and
# the entry fails, naming the tests. Names are taken as listed: typed tests may be named after
# their types (std::string, Vec<3>).
if ! env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX timeout -s KILL "$entry_seconds" \
    "$binary" --gtest_list_tests >"$work/list" 2>&1; then
  cat "$work/list"
  say "FAILED: $binary could not list its tests"
  exit 1
fi
expected=()
declare -A suite_of
suite=""
position=0
while IFS= read -r line; do
  line="${line%%  #*}"  # type and value parameters
  if [[ $line == "  "?* ]]; then
    test="${line#  }"
    [ -n "$suite" ] || continue
    case "$suite/$test" in DISABLED_* | */DISABLED_*) continue ;; esac
    if ((position % total == index)); then
      expected+=("$suite.$test")
      suite_of[$suite.$test]="$suite"
    fi
    position=$((position + 1))
  elif [[ $line == [^\ ]*. ]]; then
    suite="${line%.}"
  else
    suite=""
  fi
done <"$work/list"

options=(--gtest_color=no --gtest_print_time=1)
seed="${TOV_TEST_SEED:-0}"
if ((ordered)); then
  options+=(--gtest_shuffle=0)
elif [[ $seed =~ ^[0-9]+$ ]] && ((seed > 0)); then
  options+=(--gtest_shuffle --gtest_random_seed="$seed")
fi

# ---- Results ------------------------------------------------------------------------------------
# test -> passed, failed, skipped, ended (the process ended inside it), hung (ran past the limit
# per test), cut (running when the entry's time ran out)
declare -A result
declare -A listed
declare -A shown_failed  # tests whose output shows them failed, whatever the report says
for test in "${expected[@]}"; do listed[$test]=1; done
unexpected=()
anomalies=()

unescape_xml() {
  local s="$1"
  s="${s//&lt;/<}" s="${s//&gt;/>}" s="${s//&quot;/\"}" s="${s//&apos;/\'}" s="${s//&amp;/"&"}"
  printf '%s' "$s"
}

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
      name="$(unescape_xml "${BASH_REMATCH[4]}").$(unescape_xml "${BASH_REMATCH[1]}")"
      status="${BASH_REMATCH[2]}" outcome="${BASH_REMATCH[3]}" failed=0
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

# Reads what a run printed. A result line counts only for the test that was running, and only
# once GoogleTest goes on (a next test or suite line): a test may print such a line itself and
# then end the process. Sets logged[test] for the tests this output shows ending, and where and
# what the output stopped: "test X" (inside test X), "after X" (X printed its result line and
# nothing followed), "suite S" (in the set-up of suite S, before its first test) or "" (outside
# any test).
read_log() {
  local line running="" done_test="" done_verdict="" starting="" rest
  logged=()
  confirm() {
    if [ -n "$done_test" ]; then logged[$done_test]=$done_verdict; fi
    done_test=""
  }
  while IFS= read -r line; do
    case "$line" in
      "[ RUN      ] "*)
        confirm
        running="${line#"[ RUN      ] "}" starting=""
        ;;
      "[       OK ] "* | "[  SKIPPED ] "* | "[  FAILED  ] "*)
        [ -n "$running" ] || continue
        rest="${line:13}"
        [ "${rest#"$running"}" != "$rest" ] || continue
        rest="${rest#"$running"}"
        [[ -z $rest || $rest == " ("* || $rest == ", where "* ]] || continue
        case "$line" in
          "[       OK ] "*) done_verdict=passed ;;
          "[  SKIPPED ] "*) done_verdict=skipped ;;
          *) done_verdict=failed; shown_failed[$running]=1 ;;
        esac
        done_test="$running" running=""
        ;;
      "[----------] "*)
        confirm
        rest="${line#"[----------] "}"
        starting=""
        if [[ $rest =~ ^[0-9]+\ tests?\ from\ (.*)$ && $rest != *" ms total)" ]]; then
          starting="${BASH_REMATCH[1]}"
          starting="${starting%%, where TypeParam = *}"
        fi
        ;;
    esac
  done <"$1"
  stopped=""
  if [ -n "$running" ]; then stopped="test $running"
  elif [ -n "$done_test" ]; then stopped="after $done_test"
  elif [ -n "$starting" ]; then stopped="suite $starting"
  fi
}

# A child process that returned into GoogleTest runs the rest of its process's tests a second time,
# and removes its parent's premature-exit file. The test that forked it is the one started just
# before the first test started twice, or, when it was the last, the one whose result shows twice.
check_output() {
  local -A first=() count=()
  local -a started=()
  local i test earliest=-1 forked="" removed=0
  mapfile -t started < <(sed -n 's/^\[ RUN      \] //p' "$1")
  for i in "${!started[@]}"; do
    test="${started[$i]}"
    count[$test]=$((${count[$test]:-0} + 1))
    if ((${count[$test]} == 1)); then first[$test]=$i; continue; fi
    ((${count[$test]} == 2)) || continue
    anomalies+=("started twice in one process: $test")
    i="${first[$test]}"
    if ((earliest < 0 || i < earliest)); then earliest=$i; fi
  done
  grep -q -F 'Failed to remove premature exit filepath' "$1" && removed=1
  if ((earliest > 0)); then
    forked="${started[earliest - 1]}"
  elif ((removed)); then
    forked="$(sed -n -E 's/^\[(       OK |  SKIPPED |  FAILED  )\] (.*) \([0-9]+ ms\)$/\2/p' "$1" |
              sed 's/, where .*//' | sort | uniq -d | head -n 1)"
  fi
  if [ -n "$forked" ]; then anomalies+=("a process forked in $forked went on running tests"); fi
  if ((removed)); then
    anomalies+=("GoogleTest's premature-exit file was removed by another process (a forked child that went on running tests)")
  fi
}

describe() {
  if (($1 > 128)); then echo "signal $(($1 - 128))"; else echo "status $1"; fi
}

# Kills the test process when its current test (or what it does before its first) has run for
# test_seconds, or when the entry's time is up; says which in $work/expired.
watch_process() {
  local seen=0 count started=$SECONDS
  while sleep 1; do
    count="$(grep -c '^\[ RUN      \] ' "$work/log")"
    if ((count != seen)); then seen=$count started=$SECONDS; fi
    if ((SECONDS >= deadline)); then echo entry >"$work/expired"; break; fi
    if ((SECONDS - started >= test_seconds)); then echo test >"$work/expired"; break; fi
  done
  kill -KILL -- "-$1" 2>/dev/null
}

# Runs the command in a process group of its own (so that what it forks is killed with it), its
# output into $work/log and shown as it comes. Sets status and expired.
run_process() {
  rm -f "$work/expired"
  : >"$work/log"
  set -m
  "$@" >"$work/log" 2>&1 &
  group=$!
  set +m
  tail -s 0.2 -n +1 -f --pid="$group" "$work/log" &
  local follower=$!
  watch_process "$group" >/dev/null 2>&1 &
  local watcher=$!
  wait "$group" 2>/dev/null
  status=$?
  kill -KILL "$watcher" 2>/dev/null
  wait "$watcher" 2>/dev/null
  wait "$follower"
  group=""
  expired="$(cat "$work/expired" 2>/dev/null)"
}

# ---- Runs ---------------------------------------------------------------------------------------
pending=("${expected[@]}")
runs=0
entry_failed=0
declare -A logged
while :; do
  runs=$((runs + 1))
  rm -f "$work/premature" "$work/report.xml"
  if ((runs == 1)); then
    filter=()
    shard=()
  else
    # A fresh process for the tests that have not run; the filter selects them, so no sharding.
    # The filter knows no escapes: a character of a name that it reads as a separator or pattern
    # stands as the wildcard for one character.
    patterns=()
    for test in "${pending[@]}"; do patterns+=("${test//[:*-]/?}"); done
    joined="$(IFS=:; echo "${patterns[*]}")"
    filter=(--gtest_filter="$joined")
    shard=(-u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX)
  fi
  run_process env "${shard[@]}" TEST_PREMATURE_EXIT_FILE="$work/premature" \
      "$binary" "${options[@]}" --gtest_output="xml:$work/report.xml" "${filter[@]}"
  ((status == 0)) || entry_failed=1
  read_log "$work/log"
  check_output "$work/log"
  if [ -z "$expired" ] && [ ! -e "$work/premature" ] && [ -s "$work/report.xml" ]; then
    read_report "$work/report.xml"
    if ((status != 0)); then
      clean=1
      for test in "${expected[@]}"; do [ "${result[$test]:-}" = failed ] && clean=0; done
      ((clean == 0)) || say "the process exited with $(describe "$status") after its tests"
    fi
    break
  fi
  entry_failed=1
  for test in "${!logged[@]}"; do [ -z "${listed[$test]:-}" ] || result[$test]=${logged[$test]}; done

  # What the process was doing when it ended, and the tests that go with it.
  case "$expired" in
    test) verdict=hung how="ran past the limit of $test_seconds s per test: the process was killed" ;;
    entry) verdict=cut how="was stopped when the entry's $entry_seconds s ran out" ;;
    *) verdict=ended how="ended with $(describe "$status")" ;;
  esac
  where="outside any test"
  culprits=()
  case "$stopped" in
    "test "*) culprits=("${stopped#test }") where="inside ${stopped#test }" ;;
    "after "*) culprits=("${stopped#after }") where="inside ${stopped#after } or its suite's tear-down, after its result line" ;;
    "suite "*)
      where="in the set-up of suite ${stopped#suite }, before its tests"
      for test in "${pending[@]}"; do
        if [ "${suite_of[$test]}" = "${stopped#suite }" ] && [ -z "${result[$test]:-}" ]; then culprits+=("$test"); fi
      done
      ;;
  esac
  for test in "${culprits[@]}"; do [ -z "${listed[$test]:-}" ] || result[$test]=$verdict; done
  say "the process $how $where"
  left=()
  for test in "${pending[@]}"; do [ -n "${result[$test]:-}" ] || left+=("$test"); done
  if ((${#left[@]} == 0)); then break; fi
  if [ "$expired" = entry ] || ((SECONDS >= deadline)); then
    say "the entry's $entry_seconds s ran out: ${#left[@]} tests not run"
    break
  fi
  if ((${#left[@]} == ${#pending[@]})); then
    say "no test ran in that process: ${#left[@]} tests not run"
    break
  fi
  pending=("${left[@]}")
  say "running the ${#pending[@]} tests that had not run in a fresh process"
done

# ---- Verdict ------------------------------------------------------------------------------------
passed=0 skipped=0
failed=() ended=() hung=() cut=() notrun=()
for test in "${expected[@]}"; do
  verdict="${result[$test]:-}"
  if [[ -n ${shown_failed[$test]:-} && ( $verdict == passed || $verdict == skipped ) ]]; then verdict=failed; fi
  case "$verdict" in
    passed) passed=$((passed + 1)) ;;
    skipped) skipped=$((skipped + 1)) ;;
    failed) failed+=("$test") ;;
    ended) ended+=("$test") ;;
    hung) hung+=("$test") ;;
    cut) cut+=("$test") ;;
    *) notrun+=("$test") ;;
  esac
done
bad=$((${#failed[@]} + ${#ended[@]} + ${#hung[@]} + ${#cut[@]} + ${#notrun[@]} + ${#unexpected[@]} + ${#anomalies[@]}))
((bad == 0)) || entry_failed=1

noun=tests
((${#expected[@]} != 1)) || noun=test
summary="${#expected[@]} $noun: $passed passed"
((skipped == 0)) || summary+=", $skipped skipped"
((${#failed[@]} == 0)) || summary+=", ${#failed[@]} failed"
((${#ended[@]} == 0)) || summary+=", ${#ended[@]} ended the process"
((${#hung[@]} == 0)) || summary+=", ${#hung[@]} ran past the time limit"
((${#cut[@]} == 0)) || summary+=", ${#cut[@]} stopped at the entry's time limit"
((${#notrun[@]} == 0)) || summary+=", ${#notrun[@]} not run"
((runs == 1)) || summary+=" ($runs processes)"
for test in "${failed[@]}"; do say "failed: $test"; done
for test in "${ended[@]}"; do say "ended the process: $test"; done
for test in "${hung[@]}"; do say "ran past the limit of $test_seconds s per test: $test"; done
for test in "${cut[@]}"; do say "stopped at the entry's limit of $entry_seconds s: $test"; done
for test in "${notrun[@]}"; do say "not run: $test"; done
for test in "${unexpected[@]}"; do say "ran but not listed for this entry: $test"; done
for message in "${anomalies[@]}"; do say "$message"; done
if ((entry_failed)); then
  say "$summary; FAILED"
  exit 1
fi
say "$summary"
