#!/bin/sh
# expect.sh STATUS TEXT -- COMMAND...: runs the command, shows its output, and passes only when it
# ended with STATUS and its output holds TEXT (any text when TEXT is empty).
status="$1" text="$2"
shift 3
# A limit of the outer run must not replace the one the case gives.
unset TOV_TEST_SECONDS
output="$("$@" 2>&1)"
got=$?
printf '%s\n' "$output"
if [ "$got" != "$status" ]; then
  echo "expect.sh: the command ended with status $got, not $status"
  exit 1
fi
if [ -n "$text" ] && ! printf '%s\n' "$output" | grep -F -e "$text" >/dev/null; then
  echo "expect.sh: the output does not hold: $text"
  exit 1
fi
echo "expect.sh: status $got and the expected text, as asked"
