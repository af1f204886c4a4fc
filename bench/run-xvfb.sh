#!/bin/sh
# Runs a benchmark (or any program) on a display of its own under xvfb-run and ends with the
# program's own exit status. xvfb-run's status is not that: its clean-up after the program can
# fail and then ends it with 5 (the temporary folder of its authority file) or with the status
# of the command that failed, which would hide a check over its limit or report one that was not.
#
#   bench/run-xvfb.sh program [arguments]
set -u
[ $# -gt 0 ] || { echo "usage: $0 program [arguments]" >&2; exit 2; }
statusFile=$(mktemp) || exit 2
xvfb-run -a -s "-screen 0 1400x900x24" sh -c '"$@"; s=$?; echo $s >"$0"; exit $s' "$statusFile" "$@"
wrapper=$?
status=$(cat "$statusFile")
rm -f "$statusFile"
if [ -z "$status" ]; then
    echo "$0: xvfb-run ended with status $wrapper before the program did" >&2
    [ "$wrapper" -ne 0 ] && exit "$wrapper"
    exit 1
fi
[ "$wrapper" -eq "$status" ] || echo "$0: xvfb-run ended with status $wrapper; the program's status is $status" >&2
exit "$status"
