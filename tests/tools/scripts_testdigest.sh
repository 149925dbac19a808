#!/usr/bin/env bash
# scripts/test's digest keeps the lines that say why a test failed, whatever
# bytes the test printed, and always ends with the line that counts.
set -u
digest="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
check() { # name, expected fixed text, output
  if ! grep -qF -- "$2" <<<"$3"; then
    echo "FAIL $1: missing '$2' in:"; echo "$3"; fails=$((fails + 1))
  fi
}
last_line() { tail -n1 <<<"$1"; }
expect_last() { # name, expected last line, output
  [ "$(last_line "$3")" = "$2" ] || { echo "FAIL $1: last line '$(last_line "$3")'"; fails=$((fails + 1)); }
}

# A failed test whose output holds a NUL and bytes that are no UTF-8.
printf '%s\n' "1/2 Test #1: tst_a ....   Passed" >"$work/nul.log"
printf 'FAIL!  : Tst::f() Compared values are not the same\n   Actual   (x\0y): 1\xff\xfe\n   Expected (2): 2\n   Loc: [tst_a.cpp(12)]\n' >>"$work/nul.log"
printf '50%% tests passed, 1 tests failed out of 2\n' >>"$work/nul.log"
out=$("$digest" "$work/nul.log" 8 build 2>&1)
check "nul: Actual kept" "Actual   (x\\0y): 1" "$out"
check "nul: Expected kept" "Expected (2): 2" "$out"
check "nul: location kept" "Loc: [tst_a.cpp(12)]" "$out"
if grep -qi "binary file" <<<"$out"; then echo "FAIL nul: grep called the log binary"; fails=$((fails + 1)); fi
expect_last nul "tests: 1 passed, 1 failed" "$out"

# ctest breaks a test's line at a NUL: the rest of the value is kept with it,
# and the record after it is not taken for more of it.
printf 'FAIL!  : Tst::g() Compared values are not the same\n   Actual   (t): "head\nrest-of-it"\n   Expected (t): "whole"\n   Loc: [tst_b.cpp(3)]\nQDEBUG : Tst::h() unrelated\n' >"$work/split.log"
printf '0%% tests passed, 1 tests failed out of 1\n' >>"$work/split.log"
out=$("$digest" "$work/split.log" 8 build 2>&1)
check "split: first part" 'Actual   (t): "head' "$out"
check "split: rest of the value" 'rest-of-it"' "$out"
check "split: next record" 'Expected (t): "whole"' "$out"
if grep -q "unrelated" <<<"$out"; then echo "FAIL split: a later record taken for the value"; fails=$((fails + 1)); fi
expect_last split "tests: 0 passed, 1 failed" "$out"

# A red run of 8 failing tests with 10 failures each, among passing ones, as
# ctest -j writes it: every failed test is named before the first reason,
# each shows its first failures, and the digest says how many lines it left
# out and where the whole log is.
many="$work/many.log"
echo "Test project /src/build" >"$many"
for t in $(seq 1 12); do
  printf '      Start %2d: tst_t%02d\n' "$t" "$t" >>"$many"
  if [ "$t" -le 8 ]; then
    printf '%2d/12 Test %4s: tst_t%02d ..........***Failed    0.50 sec\n' "$t" "#$t" "$t" >>"$many"
    printf '********* Start testing of TstT%02d *********\nConfig: Using QtTest library\n' "$t" >>"$many"
    for f in $(seq 1 10); do
      printf 'PASS   : TstT%02d::ok%d()\nFAIL!  : TstT%02d::case%d() failure %d of tst_t%02d\n' "$t" "$f" "$t" "$f" "$f" "$t" >>"$many"
      printf '   Loc: [tst_t%02d.cpp(%d)]\n' "$t" "$f" >>"$many"
    done
    printf 'Totals: 10 passed, 10 failed\n********* Finished testing of TstT%02d *********\n' "$t" >>"$many"
  else
    printf '%2d/12 Test %4s: tst_t%02d ..........   Passed    0.10 sec\n' "$t" "#$t" "$t" >>"$many"
  fi
done
printf '\n67%% tests passed, 8 tests failed out of 12\n\nTotal Test time (real) =   1.00 sec\n\nThe following tests FAILED:\n' >>"$many"
for t in $(seq 1 8); do printf '\t%3d - tst_t%02d (Failed)\n' "$t" "$t" >>"$many"; done
printf 'Errors while running CTest\n' >>"$many"
out=$("$digest" "$many" 8 build 2>&1)
first_reason=$(grep -n -m1 'FAIL!' <<<"$out" | cut -d: -f1)
for t in $(seq 1 8); do
  name=$(printf 'tst_t%02d' "$t")
  at=$(grep -n -m1 -- "^  $name (Failed)\$" <<<"$out" | cut -d: -f1)
  if [ -z "$at" ] || [ -z "$first_reason" ] || [ "$at" -ge "$first_reason" ]; then
    echo "FAIL many: $name not named before the reasons"; fails=$((fails + 1))
  fi
  check "many: first failure of $name" "FAIL!  : TstT$(printf %02d "$t")::case1() failure 1 of $name" "$out"
done
for t in 09 10 11 12; do
  if grep -q "tst_t$t" <<<"$out"; then echo "FAIL many: passed tst_t$t named"; fails=$((fails + 1)); fi
done
# 8 tests of 21 reasons each (the result line, 10 failures and their
# places): what is shown and what is said to be left out add up to them all.
shown=$(grep -c -E '^(FAIL!|   Loc: |.*\*\*\*Failed)' <<<"$out")
left=$(sed -n -E 's/^left out: ([0-9]+) lines?; the whole log: .*/\1/p' <<<"$out")
if [ -z "$left" ] || [ $((shown + left)) != 168 ] || [ "$shown" -gt 64 ]; then
  echo "FAIL many: $shown shown and ${left:-no count} left out of 168"; fails=$((fails + 1))
fi
check "many: where the log is" "the whole log: $many" "$out"
expect_last many "tests: 4 passed, 8 failed" "$out"

# A failed script test prints none of the lines above: its first lines of
# output stand for them.
printf '1/1 Test #1: ci_check .....***Failed    0.10 sec\nFAIL step 2: exit 0, wanted 1\n\n0%% tests passed, 1 tests failed out of 1\n' >"$work/script.log"
out=$("$digest" "$work/script.log" 8 build 2>&1)
check "script: its own output" "FAIL step 2: exit 0, wanted 1" "$out"
expect_last script "tests: 0 passed, 1 failed" "$out"

# A log without ctest's summary still ends with a line that says so.
printf 'Segmentation fault\0\n' >"$work/cut.log"
out=$("$digest" "$work/cut.log" 2 build 2>&1)
expect_last cut "tests: no summary (ctest status 2)" "$out"

# A passing run prints the count only, and exits 0.
printf '100%% tests passed, 0 tests failed out of 3\n' >"$work/ok.log"
out=$("$digest" "$work/ok.log" 0 build 2>&1); rc=$?
[ "$out" = "tests: 3 passed, 0 failed" ] && [ "$rc" = 0 ] || { echo "FAIL ok: '$out' rc $rc"; fails=$((fails + 1)); }

# Setup or build failed: the last line says the tests did not run.
out=$("$digest" --not-run build 2>&1); rc=$?
[ "$out" = "tests: not run, the build failed" ] && [ "$rc" != 0 ] || { echo "FAIL not-run: '$out' rc $rc"; fails=$((fails + 1)); }

# scripts/test prints that line on every path that ends before ctest runs.
script="$(dirname "$digest")/test"
for what in setup build; do
  grep -q -- "--not-run $what" "$script" || { echo "FAIL scripts/test has no '--not-run $what'"; fails=$((fails + 1)); }
done
if grep -nE '\|\| exit 1' "$script"; then echo "FAIL scripts/test ends a path without its last line"; fails=$((fails + 1)); fi

[ "$fails" = 0 ] && echo "all digest cases passed"
exit "$fails"
