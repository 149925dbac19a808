#!/usr/bin/env bash
# kvxtool export-photos and set-logo on a new document: the exported files and
# the stored logo as a user (or sqlite3) sees them.
set -euo pipefail
tool="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$tool" new "$work/Schule.wj2" >/dev/null
mkdir -p "$work/Mängel" "$work/out"
convert -size 300x200 xc:red "$work/Mängel/a.png"
convert -size 200x300 xc:blue "$work/Mängel/b.png"
"$tool" add-photo "$work/Schule.wj2" 1 2 "$work/Mängel/a.png" >/dev/null
"$tool" add-photo "$work/Schule.wj2" 1 2 "$work/Mängel/b.png" >/dev/null

"$tool" export-photos "$work/Schule.wj2" 1 2 "$work/out" 2 2>/dev/null | grep -q "2 von 2 Fotos exportiert"
[ "$(ls "$work/out" | wc -l)" = 2 ]
ls "$work/out" | grep -q '^Schule_Bericht_001_Mängel_000[0-9]\.jpg$'
for f in "$work/out/"*.jpg; do [ "$(head -c 3 "$f" | od -An -tx1 | tr -d ' ')" = ffd8ff ]; done
# A second run keeps what is there and reports that nothing was written.
if "$tool" export-photos "$work/Schule.wj2" 1 2 "$work/out" 2 2>/dev/null; then exit 1; fi

convert -size 3000x1500 xc:green "$work/logo.png"
"$tool" set-logo "$work/Schule.wj2" 2 "$work/logo.png" 2 >/dev/null
[ "$(sqlite3 "$work/Schule.wj2" "select i.image_width, i.image_height, i.thumbnail_width, i.thumbnail_height, k.logo2_align from image i join kvx k on k.logo2_image_id = i.id")" = "1000|500|240|120|2" ]
"$tool" print-companies "$work/Schule.wj2" "$work/firmen.pdf" >/dev/null
[ "$(pdfimages -list "$work/firmen.pdf" | tail -n +3 | wc -l)" -ge 1 ]
"$tool" set-logo "$work/Schule.wj2" 2 - 1 >/dev/null
[ "$(sqlite3 "$work/Schule.wj2" "select logo2_image_id, logo2_align from kvx")" = "0|0" ]
[ "$(sqlite3 "$work/Schule.wj2" "select count(*) from image")" = 2 ]
echo ok
