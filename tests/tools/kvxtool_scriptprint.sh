#!/usr/bin/env bash
# kvxtool script-print on a new document: the installed report, form and
# company-list scripts into PDF files, read as a user reads them, and the
# preview pages of a report; wrong arguments fail, a missing report with its
# message (as print-report's does), a PDF that cannot be written with its own.
set -euo pipefail
tool="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$tool" new "$work/doc.wj2" >/dev/null

out="$("$tool" script-print "$work/doc.wj2" pdf 0 001 "$work/bericht.pdf")"
grep -q "^$work/bericht.pdf$" <<<"$out"
text="$(pdftotext "$work/bericht.pdf" -)"
grep -q "Baubericht-Nr.: 001" <<<"$text"
grep -q "Seite 1/1" <<<"$text"

"$tool" script-print "$work/doc.wj2" pdf 2 - "$work/form.pdf" >/dev/null
grep -q "Bedenkenanmeldungen:" <<<"$(pdftotext "$work/form.pdf" -)"
"$tool" script-print "$work/doc.wj2" pdf 3 - "$work/firmen.pdf" >/dev/null
grep -q "Gewerke / Baufirmen" <<<"$(pdftotext "$work/firmen.pdf" -)"

preview="$("$tool" script-print "$work/doc.wj2" preview 0 001 "Bericht")"
grep -q "^Seiten: 1$" <<<"$preview"
grep -q "\.pic (" <<<"$preview"

if err="$("$tool" script-print "$work/doc.wj2" pdf 0 "001, 999" "$work/nichts.pdf" 2>&1 >/dev/null)"; then
    exit 1
fi
grep -qx "Bericht 999 nicht gefunden" <<<"$err"
[ ! -e "$work/nichts.pdf" ]
if err="$("$tool" print-report "$work/doc.wj2" 001 999 "$work/nichts.pdf" 2>&1 >/dev/null)"; then
    exit 1
fi
grep -qx "Bericht 999 nicht gefunden" <<<"$err"
grep -qx "print-report: nichts geschrieben" <<<"$err"
[ ! -e "$work/nichts.pdf" ]
if err="$("$tool" script-print "$work/doc.wj2" pdf 0 001 "$work/fehlt/bericht.pdf" 2>&1 >/dev/null)"; then
    exit 1
fi
grep -qx "script-print: PDF $work/fehlt/bericht.pdf nicht geschrieben" <<<"$err"
[ ! -e "$work/fehlt" ]
! "$tool" script-print "$work/doc.wj2" pdf 7 001 "$work/nichts.pdf" 2>/dev/null
! "$tool" script-print "$work/doc.wj2" paper 0 001 2>/dev/null
echo ok
