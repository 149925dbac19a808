#!/usr/bin/env bash
# .ci/run runs the suite in a clone, the stalled run of the window floors in
# that clone's build once, and the sanitizer suite here; CI fails when any of
# them does. Tried on a checkout whose scripts only say that they ran.
set -u
run="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
repo="$work/repo"
mkdir -p "$repo/.ci" "$repo/scripts"
cp "$run" "$repo/.ci/run"
cat >"$repo/scripts/test" <<'STUB'
#!/usr/bin/env bash
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--sanitize" ]; then
  echo "sanitize" >>"$CI_CALLS"
  exit "$CI_SANITIZE_STATUS"
fi
mkdir -p build && : >build/CTestTestfile.cmake
echo "plain $PWD log=${KVX_TEST_LOG:-}" >>"$CI_CALLS"
exit "$CI_PLAIN_STATUS"
STUB
cat >"$repo/scripts/test-stalled" <<'STUB'
#!/usr/bin/env bash
echo "stalled $*" >>"$CI_CALLS"
exit "$CI_STALLED_STATUS"
STUB
chmod +x "$repo/.ci/run" "$repo/scripts/test" "$repo/scripts/test-stalled"
git -C "$repo" init -q
git -C "$repo" add -A
git -C "$repo" -c user.name=ci -c user.email=ci@example.org commit -qm stubs

export CI_CALLS="$work/calls"
for statuses in "0 0 0" "1 0 0" "0 3 0" "0 0 1"; do
  read -r CI_PLAIN_STATUS CI_STALLED_STATUS CI_SANITIZE_STATUS <<<"$statuses"
  export CI_PLAIN_STATUS CI_STALLED_STATUS CI_SANITIZE_STATUS
  : >"$CI_CALLS"
  "$repo/.ci/run" >"$work/out" 2>&1
  rc=$?
  if [ "$statuses" = "0 0 0" ]; then want=0; else want=1; fi
  [ "$rc" = "$want" ] || { echo "FAIL statuses $statuses: .ci/run exit $rc, wanted $want"; cat "$work/out"; fails=$((fails + 1)); }
  plain=$(grep -c '^plain ' "$CI_CALLS")
  stalled=$(grep -c '^stalled ' "$CI_CALLS")
  sanitize=$(grep -c '^sanitize$' "$CI_CALLS")
  [ "$plain $stalled $sanitize" = "1 1 1" ] || { echo "FAIL statuses $statuses: runs (plain, stalled, sanitize) $plain $stalled $sanitize"; cat "$CI_CALLS"; fails=$((fails + 1)); }
  # The stalled run takes the clone's build and its own choice of tests:
  # the window floors.
  clone=$(sed -n -E 's/^plain ([^ ]*) log=.*/\1/p' "$CI_CALLS")
  args=$(sed -n -E 's/^stalled (.*)/\1/p' "$CI_CALLS")
  [ -n "$clone" ] && [ "$args" = "--build $clone/build" ] || { echo "FAIL statuses $statuses: stalled run with '$args' (clone '$clone')"; fails=$((fails + 1)); }
  # The clone's log outlives the clone.
  grep -q "^plain .* log=$repo/build-ci/" "$CI_CALLS" || { echo "FAIL statuses $statuses: the clone's log is not kept in the checkout"; cat "$CI_CALLS"; fails=$((fails + 1)); }
done
[ "$fails" = 0 ] && echo "all CI run cases passed"
exit "$fails"
