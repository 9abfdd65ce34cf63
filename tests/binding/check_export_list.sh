#!/bin/sh
# Usage: check_export_list.sh LIBRARY EXPECTED_LIST
# The library's dynamic exports must be exactly the names of the list (one a line, '#' comments),
# and none of them a C++ symbol.
set -eu
lib="$1"
expected="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

nm -D --defined-only "$lib" > "$tmp/listing"
awk 'NF { print $NF }' "$tmp/listing" | grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$' | sort -u > "$tmp/actual"
grep -v -E '^[[:space:]]*(#|$)' "$expected" | sort -u > "$tmp/expected"

status=0
if ! diff -u "$tmp/expected" "$tmp/actual" > "$tmp/diff"; then
    echo "exports of $lib differ from $expected ('-' expected but missing, '+' exported but not expected):"
    grep -E '^[-+][^-+]' "$tmp/diff" || true
    status=1
fi
if grep -q '^_Z' "$tmp/actual"; then
    echo "C++ symbols exported by $lib:"
    grep '^_Z' "$tmp/actual"
    status=1
fi
[ "$status" -eq 0 ] && echo "$lib exports the $(wc -l < "$tmp/actual") expected entry points"
exit "$status"
