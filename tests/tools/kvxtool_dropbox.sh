#!/usr/bin/env bash
# kvxtool dropbox-on/-off/-sync/-take and completer-sync in a home folder of
# their own whose host.db names a Dropbox folder beside it: switching on
# copies the document and lists it, the run keeps a Dropbox copy whose local
# file is gone (the tool never deletes one), a copy cut short is never taken
# over a document or into a folder, and switching off removes the copy.
set -euo pipefail
tool="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
dropbox="$work/Dropbox"
app="$dropbox/Apps/Tarnholm"
mkdir -p "$HOME/.dropbox" "$app" "$work/docs" "$work/take"
{ echo 0123456789abcdef; printf '%s' "$dropbox" | base64 -w0; echo; } >"$HOME/.dropbox/host.db"

# Nothing listed: the suggestion exchange has nothing to do.
"$tool" completer-sync

"$tool" new "$work/docs/a.wj2" >/dev/null
"$tool" dropbox-on "$work/docs/a.wj2" >"$work/out" 2>"$work/err"
grep -qx "on $work/docs/a.wj2" "$work/out"
cmp "$work/docs/a.wj2" "$app/a.wj2"
test -f "$app/Completer.xml"
"$tool" completer-sync 2>"$work/err"

"$tool" dropbox-sync >"$work/out" 2>"$work/err"
grep -q "	$work/docs/a.wj2$" "$work/out"

# A local file gone: the document is switched off, its Dropbox copy stays.
mv "$work/docs/a.wj2" "$work/a.saved"
"$tool" dropbox-sync >"$work/out" 2>"$work/err" || true
grep -q "Soll die zugehörige Dropbox-Datei gelöscht werden?" "$work/err"
test -f "$app/a.wj2"
if grep -q "a.wj2" "$work/out"; then exit 1; fi

# A Dropbox copy cut to half its bytes and newer than the local file is
# refused by name; the local document stays byte for byte.
"$tool" new "$work/docs/b.wj2" >/dev/null
"$tool" dropbox-on "$work/docs/b.wj2" >/dev/null 2>&1
cp -p "$work/docs/b.wj2" "$work/b.saved"
size=$(stat -c %s "$app/b.wj2")
truncate -s $((size / 2)) "$app/b.wj2"
touch -d '+1 minute' "$app/b.wj2"
if "$tool" dropbox-sync >"$work/out" 2>"$work/err"; then exit 1; fi
grep -q "unvollständig oder beschädigt" "$work/err"
grep -q "$app/b.wj2" "$work/err"
cmp "$work/docs/b.wj2" "$work/b.saved"
test ! -e "$work/docs/b.wj2.bak"
grep -q "	$work/docs/b.wj2$" "$work/out"

# Whole again and in step: switching off removes the Dropbox copy.
cp -p "$work/docs/b.wj2" "$app/b.wj2"
"$tool" dropbox-off "$work/docs/b.wj2" >"$work/out" 2>"$work/err"
grep -qx "off $work/docs/b.wj2" "$work/out"
test ! -e "$app/b.wj2"

# Taking over: a whole copy is taken and listed; a cut one never replaces
# the file already there.
cp "$work/a.saved" "$app/neu.wj2"
"$tool" dropbox-take "$app/neu.wj2" "$work/take" >"$work/out" 2>"$work/err"
grep -qx "taken over $work/take/neu.wj2" "$work/out"
cmp "$app/neu.wj2" "$work/take/neu.wj2"
truncate -s $(( $(stat -c %s "$app/neu.wj2") / 2 )) "$app/neu.wj2"
if "$tool" dropbox-take "$app/neu.wj2" "$work/take" --replace >"$work/out" 2>"$work/err"; then
  exit 1
fi
grep -q "unvollständig oder beschädigt" "$work/err"
cmp "$work/a.saved" "$work/take/neu.wj2"
echo ok
