#!/bin/sh
# Usage: run_client.sh PASS_LINE OUTPUT_DIR LIBRARY_DIR... -- SOURCE.cs...
# Compiles the managed client with mcs and runs it with mono against the built libraries. It passes
# only when mono exits with 0 and the client printed PASS_LINE (an extended regular expression a
# whole line must match): a failure after that line (shutdown, unload, static destructors) fails it.
set -eu
pass="$1"; shift
out="$1"; shift
libdirs=""
while [ "$1" != "--" ]; do libdirs="$libdirs${libdirs:+:}$1"; shift; done
shift
mkdir -p "$out"
exe="$out/$(basename "$1" .cs).exe"
mcs -nologo -warnaserror -out:"$exe" "$@"
export LD_LIBRARY_PATH="$libdirs${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
# A sanitizer build of the libraries needs its runtime loaded first; mono's own memory is not ours to check.
if [ -n "${TOV_SANITIZER_RUNTIME:-}" ]; then
    export LD_PRELOAD="$TOV_SANITIZER_RUNTIME"
    export ASAN_OPTIONS="detect_leaks=0:handle_segv=0:allow_user_segv_handler=1:detect_odr_violation=0"
fi
log="$out/$(basename "$1" .cs).log"
# A client that has printed its pass line and not ended within TOV_CLIENT_GRACE seconds (a thread
# left running keeps mono alive), or that has not ended within TOV_CLIENT_SECONDS, is stopped and
# named as hanging, inside CTest's limit for the test.
limit="${TOV_CLIENT_SECONDS:-240}"
grace="${TOV_CLIENT_GRACE:-60}"
mono --debug "$exe" >"$log" 2>&1 </dev/null &
pid=$!
seconds=0
passed_at=""
hung=""
while kill -0 "$pid" 2>/dev/null; do
    if [ -z "$passed_at" ] && grep -Eqx -- "$pass" "$log"; then passed_at=$seconds; fi
    if [ -n "$passed_at" ] && [ $((seconds - passed_at)) -ge "$grace" ]; then
        hung="has not ended $grace s after its pass line"
    elif [ "$seconds" -ge "$limit" ]; then
        hung="has not ended within $limit s"
    fi
    if [ -n "$hung" ]; then kill -KILL "$pid" 2>/dev/null; break; fi
    sleep 1
    seconds=$((seconds + 1))
done
status=0
wait "$pid" || status=$?
cat "$log"
if [ -n "$hung" ]; then
    echo "run_client: mono $hung: HANGING (a thread still running?), FAILED"
    exit 1
fi
if [ "$status" -ne 0 ]; then
    echo "run_client: mono exited with status $status: FAILED"
    exit 1
fi
if ! grep -Eqx -- "$pass" "$log"; then
    echo "run_client: no line matches \"$pass\": FAILED"
    exit 1
fi
