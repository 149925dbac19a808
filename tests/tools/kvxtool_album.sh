#!/usr/bin/env bash
# kvxtool album on a document with two photos: the page handed to the browser
# shows both pictures in every layout; a layout script that throws fails the
# command with the error on stderr.
set -euo pipefail
tool="$1"
scripts="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$tool" new "$work/Album.wj2" >/dev/null
convert -size 300x200 xc:red "$work/a.png"
convert -size 200x300 xc:blue "$work/b.png"
"$tool" add-photo "$work/Album.wj2" 1 1 "$work/a.png" >/dev/null
"$tool" add-photo "$work/Album.wj2" 1 2 "$work/b.png" >/dev/null

for layout in 0 column comments; do
    page=$("$tool" album "$work/Album.wj2" "$layout" "$work/page-$layout.html")
    # The path handed over is a page in the process's temporary folder.
    case "$page" in /*.html) ;; *) echo "not a page: $page" >&2; exit 1 ;; esac
    [ "$(grep -o '<img' "$work/page-$layout.html" | wc -l)" = 2 ]
done

if "$tool" album "$work/Album.wj2" 3 2>"$work/err"; then exit 1; fi
grep -q "Unbekanntes Layout 3" "$work/err"

mkdir "$work/scripts"
cp "$scripts/common.js" "$work/scripts/"
printf 'throw new Error("kaputt");\n' >"$work/scripts/photoalbum-tab.js"
if KVX_SCRIPT_DIR="$work/scripts" "$tool" album "$work/Album.wj2" tab >/dev/null 2>"$work/err"
then
    exit 1
fi
grep -q "photoalbum-tab.js" "$work/err"
grep -q "kaputt" "$work/err"
echo ok
