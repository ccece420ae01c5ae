#!/usr/bin/env bash
# run-part.sh INDEX COUNT UNIT PROGRAM: runs part INDEX (1..COUNT) of a
# QtTest program, every COUNT-th of its test functions (UNIT "functions") or
# of its data rows (UNIT "rows"), so that a long suite runs as COUNT ctest
# entries side by side. Together the parts run everything once.
#
# Rows are listed with -datatags, which calls the _data functions without
# initTestCase: only a suite whose rows do not depend on it may be split by
# rows (a function listed without rows still runs all of its rows).
#
# A test program's folder is its application folder, and its tests write
# there (fixture databases, config.xml, downloads), so each part runs a link
# to the program in a folder of its own below the program's.
set -euo pipefail

usage="usage: run-part.sh INDEX COUNT functions|rows PROGRAM"
index=${1:?$usage}
count=${2:?$usage}
unit=${3:?$usage}
program=${4:?$usage}

folder=$(dirname "$program")/part$index
rm -rf "$folder"
mkdir -p "$folder"
part=$folder/$(basename "$program")
ln "$program" "$part" 2>/dev/null || cp "$program" "$part"
cd "$folder"

# -functions prints "function()" for each test function; -datatags prints
# "Class function" for one without rows and "Class function tag" for each row
# of one with rows.
case $unit in
functions) listing=$("$part" -functions) ;;
rows) listing=$("$part" -datatags | sed 's/^[^ ]* //') ;;
*) echo "$usage" >&2; exit 2 ;;
esac
selected=()
n=0
while IFS= read -r line; do
    line=${line%()}
    function=${line%% *}
    [ -n "$function" ] || continue
    if [ "$line" = "$function" ]; then
        row=$function
    else
        row=$function:${line#* }
    fi
    [ $((n % count)) -eq $((index - 1)) ] && selected+=("$row")
    n=$((n + 1))
done <<<"$listing"

if [ "$n" -eq 0 ]; then
    echo "run-part.sh: $program lists no tests" >&2
    exit 1
fi
if [ ${#selected[@]} -eq 0 ]; then
    echo "run-part.sh: part $index of $count of $program has nothing to run ($n $unit in all)"
    exit 0
fi
exec "$part" "${selected[@]}"
