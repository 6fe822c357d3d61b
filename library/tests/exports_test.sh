#!/usr/bin/env bash
# Every function that zentravo.h declares is defined and exported by the built library, so a game
# that calls any of them links. Usage: exports_test.sh LIBRARY HEADER
set -euo pipefail
library=$1
header=$2
# Declarations: a return type, then KVC_name( at the start of a line (macros and the header's
# own static inline helpers are not the library's functions).
declared=$(grep -E -o '^[A-Za-z_][A-Za-z0-9_ *]*KVC_[A-Za-z0-9]+\(' "$header" | grep -v '^static' |
    grep -E -o 'KVC_[A-Za-z0-9]+\(' | tr -d '(' | sort -u)
exported=$(nm -D --defined-only "$library" | awk '$2 == "T" { print $3 }' | sort -u)
count=$(wc -l <<<"$declared")
if [[ $count -ne 28 ]]; then
    echo "zentravo.h declares $count KVC_ functions, not the library's 28:"
    echo "$declared"
    exit 1
fi
missing=$(comm -23 <(echo "$declared") <(echo "$exported"))
if [[ -n $missing ]]; then
    echo "declared in zentravo.h but not exported by $library:"
    echo "$missing"
    exit 1
fi
echo "all $count KVC_ functions are exported"
