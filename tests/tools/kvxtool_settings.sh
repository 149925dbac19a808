#!/usr/bin/env bash
# kvxtool settings-save and settings-load: a value saved, changed and loaded
# again is back; the command answers the overwrite question itself (the
# question's own default is to cancel). A file that is no settings file
# fails the command and changes nothing.
set -euo pipefail
tool="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
conf="$XDG_CONFIG_HOME/Tarnholm - Software/Werkjournal.conf"
mkdir -p "$(dirname "$conf")"

backups() { sed -n 's/^NumberOfBackups=//p' "$conf"; }

printf '[file]\nNumberOfBackups=3\n' >"$conf"
"$tool" settings-save "$work/s.sxf"
grep -q '^\$KVX\$NumberOfBackups' "$work/s.sxf"

sed -i 's/^NumberOfBackups=.*/NumberOfBackups=7/' "$conf"
[ "$(backups)" = 7 ]
"$tool" settings-load "$work/s.sxf" 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
[ "$(backups)" = 3 ]

printf 'kein Abschnitt\n' >"$work/fremd.sxf"
sed -i 's/^NumberOfBackups=.*/NumberOfBackups=7/' "$conf"
if "$tool" settings-load "$work/fremd.sxf" 2>"$work/err"; then exit 1; fi
grep -q "keine Einstellungsdatei" "$work/err"
[ "$(backups)" = 7 ]
