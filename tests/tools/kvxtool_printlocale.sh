#!/usr/bin/env bash
# kvxtool under a C locale prints as the program does: German dates in the
# daily report and in the report engine's sheet, not English ones.
set -euo pipefail
tool="$1"
definition="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C LANG=C LANGUAGE=
"$tool" new "$work/doc.wj2" >/dev/null
sqlite3 "$work/doc.wj2" "UPDATE entry SET number = '001', inspection_date = '2026-03-05';"

"$tool" print-report "$work/doc.wj2" 001 "$work/bericht.pdf" >/dev/null
text="$(pdftotext "$work/bericht.pdf" -)"
grep -q "Baubegehung vom Donnerstag, 05.03.26" <<<"$text"
if grep -q "Thursday" <<<"$text"; then exit 1; fi

"$tool" run-report "$work/doc.wj2" "$definition" "$work/blatt.pdf" >/dev/null
grep -Eq "Stand: [0-9]{2}\.[0-9]{2}\.[0-9]{2}" <<<"$(pdftotext "$work/blatt.pdf" -)"
echo ok
