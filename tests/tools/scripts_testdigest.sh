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
