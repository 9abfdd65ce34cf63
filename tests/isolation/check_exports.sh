#!/bin/sh
# Usage: check_exports.sh LIBRARY ALLOWED_REGEX
# Fails when the library exports a symbol outside ALLOWED_REGEX, or any framework or core
# symbol (a name in the rvk or tov namespaces), which another library could interpose.
set -eu
lib="$1"
allowed="$2"

# nm's own failure must not pass for an empty export list.
listing="$(nm -D --defined-only "$lib")"
symbols="$(printf '%s\n' "$listing" | awk 'NF { print $NF }')"
status=0

unexpected="$(printf '%s\n' "$symbols" | grep -v -E "$allowed" | grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$' | grep -v '^$' || true)"
if [ -n "$unexpected" ]; then
    echo "unexpected exports in $lib:"
    printf '%s\n' "$unexpected"
    status=1
fi

demangled="$(nm -D --defined-only -C "$lib")"
namespaced="$(printf '%s\n' "$demangled" | grep -E '(^|[^A-Za-z0-9_])(rvk|tov)::' || true)"
if [ -n "$namespaced" ]; then
    echo "framework or core symbols exported by $lib:"
    printf '%s\n' "$namespaced"
    status=1
fi

[ "$status" -eq 0 ] && echo "$lib exports only: $(printf '%s' "$symbols" | tr '\n' ' ')"
exit "$status"
