#!/usr/bin/env bash
# kvxtool print-companies and print-form on a new document: the PDFs read as a
# user sees them, and the printer road through the print dialog gives the
# same company list.
set -euo pipefail
tool="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$tool" new "$work/doc.wj2" >/dev/null

opened="$("$tool" print-companies "$work/doc.wj2" "$work/firmen")"
[ "$opened" = "geöffnet: $work/firmen.pdf" ]
text="$(pdftotext "$work/firmen.pdf" -)"
pages="$(pdfinfo "$work/firmen.pdf" | awk '/^Pages:/ {print $2}')"
grep -q "Firmenliste" <<<"$text"
for k in $(seq 1 "$pages"); do grep -q "Seite $k/$pages" <<<"$text"; done

opened="$("$tool" print-companies "$work/doc.wj2" "$work/drucker.pdf" --printer)"
[ -z "$opened" ]
[ "$(pdftotext "$work/drucker.pdf" -)" = "$text" ]

"$tool" print-form "$work/doc.wj2" "$work/form.pdf" >/dev/null
form="$(pdftotext "$work/form.pdf" -)"
pages="$(pdfinfo "$work/form.pdf" | awk '/^Pages:/ {print $2}')"
[ "$(grep -c "Baubericht-Nr.:" <<<"$form")" = "$pages" ]
[ "$(grep -c "Baubegehung vom:" <<<"$form")" = "$pages" ]
grep -q "Geräte und Maschinen:" <<<"$form"

# A list of a report without rows prints nothing: no file, and a file of that
# name stays as it was.
if "$tool" print-list "$work/doc.wj2" deficiencies "$work/leer.pdf" >/dev/null 2>&1; then exit 1; fi
[ ! -e "$work/leer.pdf" ]
echo "alte Datei" >"$work/alt.pdf"
if "$tool" print-list "$work/doc.wj2" directives "$work/alt.pdf" >/dev/null 2>&1; then exit 1; fi
[ "$(cat "$work/alt.pdf")" = "alte Datei" ]
echo ok
