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
{ status=0; mono --debug "$exe" || status=$?; echo "$status" >"$log.status"; } 2>&1 | tee "$log"
status="$(cat "$log.status")"
if [ "$status" -ne 0 ]; then
    echo "run_client: mono exited with status $status: FAILED"
    exit 1
fi
if ! grep -Eqx -- "$pass" "$log"; then
    echo "run_client: no line matches \"$pass\": FAILED"
    exit 1
fi
