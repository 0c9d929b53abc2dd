#!/bin/bash
# The report within the process's limits (#29), run as a user runs it:
#   files    under `ulimit -n 64`, --jobs 15 and all five formats of a
#            20-series model write every file, also over the files of an
#            earlier run;
#   threads  under `ulimit -v 1300000`, --jobs 200 on a 64-series model
#            starts the threads it can, says so, and writes every file;
#   memory   under `ulimit -v` from 420,000 to 540,000 KB, a report of two
#            models of 10 series (charts enough for 8 drawing threads at
#            --jobs 12, #53) never ends by a signal
#            (#50: the font set-up of threads started where no room was
#            left crashed, and an exception left a destructor): it writes
#            its files, or says that memory ran out and what it was doing.
# Usage: limits_test.sh PROGRAM files|threads|memory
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
  memory)
    model 10 "$dir/a.txt"
    model 10 "$dir/b.txt"
    oom='^borx-explorer: .*/[ab]\.txt: (series TMP_[0-9]: )?out of memory( while (loading the model|drawing its charts))?$'
    for kb in 420000 430000 440000 450000 460000 470000 480000 490000 500000 510000 520000 540000; do
      rm -rf "$dir/out" "$dir"/*.bin
      (ulimit -v "$kb" && exec "$program" report -q --per-model -o "$dir/out" --jobs 12 \
        "$dir/a.txt" "$dir/b.txt") > /dev/null 2> "$dir/err"
      status=$?
      [ "$status" -lt 128 ] || fail "under $kb KB: exit status $status"
      # Warnings, and the run's summary line.
      warnings='^borx-explorer: (warning: |2 models: )'
      if [ "$status" -eq 0 ]; then
        [ "$(count)" -eq 40 ] || fail "under $kb KB: $(count) files, not 40"
        if grep -Ev "$warnings" "$dir/err" | grep -q .; then fail "under $kb KB: an error"; fi
      else
        grep -Eq "$oom" "$dir/err" || fail "under $kb KB: exit status $status, no memory said"
        if grep -Ev "$warnings|$oom" "$dir/err" | grep -q .; then fail "under $kb KB: other messages"; fi
      fi
    done
    ;;
  *)
    echo "usage: $0 PROGRAM files|threads|memory" >&2
    exit 2
    ;;
esac
echo "ok: $what"
