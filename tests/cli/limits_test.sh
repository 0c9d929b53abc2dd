#!/bin/bash
# The report within the process's limits (#29), run as a user runs it:
#   files    under `ulimit -n 64`, --jobs 15 and all five formats of a
#            20-series model write every file, also over the files of an
#            earlier run;
#   threads  under `ulimit -v 1300000`, --jobs 200 on a 64-series model
#            starts the threads it can, says so, and writes every file.
# Usage: limits_test.sh PROGRAM files|threads
set -u
program=$1
what=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# A model of $1 temperature series of 8760 steps of two samples, one filter
# block with a square A, into $2.
model() {
  LC_ALL=C awk -v n="$1" 'BEGIN {
    print "modelo"; print "NSeries " n; print "NPasos 8760"; print "NMuestras 2"; print "NOtro 0"
    for (i = 0; i < n; i++) {
      print "serie TMP_" i; print "valores"
      for (j = 1; j <= 8760; j++) print "p " j " 10 20"
    }
    print "ignorada"; print "bloque"; print "NCOLSB 1"; print "ignorada"; print "columnas de A: las series"
    print "ignorada"
    for (i = 0; i < n; i++) {
      row = "f " i " x"
      for (j = 0; j < n; j++) row = row " " (i == j ? 0.9 : 0)
      print row " | 1"
    }
    print "fin"
  }' > "$2"
}

fail() {
  echo "FAIL: $*"
  [ -f "$dir/err" ] && cat "$dir/err"
  exit 1
}

count() { find "$dir/out" -type f | wc -l; }

case $what in
  files)
    model 20 "$dir/m.txt"
    for run in first again; do
      (ulimit -n 64 && exec "$program" report -q -o "$dir/out" --jobs 15 \
        --format jpg,png,svg,pdf --csv "$dir/m.txt") > /dev/null 2> "$dir/err" ||
        fail "$run run: exit status $?"
      [ "$(count)" -eq 200 ] || fail "$run run: $(count) files, not 200"
    done
    ;;
  threads)
    model 64 "$dir/m.txt"
    (ulimit -v 1300000 && exec "$program" report -q -o "$dir/out" --jobs 200 --format csv \
      "$dir/m.txt") > /dev/null 2> "$dir/err" || fail "exit status $?"
    [ "$(count)" -eq 128 ] || fail "$(count) files, not 128"
    pattern='^borx-explorer: warning: only [0-9]+ of [0-9]+ threads could be started \(.+\)$'
    grep -Eq "$pattern" "$dir/err" || fail "no warning of the threads"
    if grep -Ev "$pattern" "$dir/err" | grep -q .; then fail "other messages"; fi
    ;;
  *)
    echo "usage: $0 PROGRAM files|threads" >&2
    exit 2
    ;;
esac
echo "ok: $what"
