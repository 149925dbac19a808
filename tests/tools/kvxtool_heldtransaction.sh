#!/usr/bin/env bash
# A save while another program holds a write transaction on the document:
# kvxtool answers the question "Wiederholen" a few times, then "Abbrechen",
# so that a scripted save ends instead of asking for ever. Nothing is
# written, and the other program's transaction still commits.
set -euo pipefail
tool="$1"
work="$(mktemp -d)"
holder=""
cleanup() {
    [ -n "$holder" ] && kill "$holder" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
doc="$work/p.wj2"
"$tool" new "$doc" 2>/dev/null

# The other program: a write transaction begun and held until told to commit.
mkfifo "$work/go"
python3 - "$doc" "$work/go" >"$work/held" <<'PY' &
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=30)
db.execute("BEGIN IMMEDIATE")
print("held", flush=True)
open(sys.argv[2]).read()
db.execute("UPDATE kvx SET name = 'Fremd'")
db.execute("COMMIT")
PY
holder=$!
for _ in $(seq 100); do grep -q held "$work/held" 2>/dev/null && break; sleep 0.1; done
grep -q held "$work/held"

status=0
timeout 60 "$tool" add-reports "$doc" 1 2>"$work/err" || status=$?
[ "$status" -ne 124 ] || { echo "kvxtool still asking after 60 s" >&2; exit 1; }
[ "$status" -ne 0 ] || { echo "the save went through a held transaction" >&2; exit 1; }
asked=$(grep -c "wird gerade von einem anderen Programm geändert" "$work/err" || true)
[ "$asked" -ge 2 ] && [ "$asked" -le 5 ] || { echo "asked $asked times" >&2; cat "$work/err" >&2; exit 1; }
grep -q "\[Antwort\] Abbrechen" "$work/err"

echo go >"$work/go"
wait "$holder"
holder=""
[ "$(python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT name FROM kvx").fetchone()[0])' "$doc")" = Fremd ]
[ "$(python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM entry").fetchone()[0])' "$doc")" = 1 ]
