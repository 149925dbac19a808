#!/usr/bin/env bash
# Every writer of a file under a name the user chose, with a link at that
# name: to a file in another folder, and dangling into another folder. The
# link is replaced by the written file, as save-as does; the file it led to
# stays as it was and a dangling link's target is never made. Then the PDFs
# of the report printout and the script printout under umask 077 and 022:
# a replaced file keeps its mode, a new one gets the umask's.
set -euo pipefail
tool="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME" "$work/out" "$work/other"
"$tool" new "$work/doc.wj2" >/dev/null
"$tool" add-reports "$work/doc.wj2" 1 >/dev/null
convert -size 30x20 xc:red "$work/a.png"
"$tool" add-photo "$work/doc.wj2" 1 2 "$work/a.png" >/dev/null
cp "$work/doc.wj2" "$work/vorlage.wj2"
definition="$(dirname "$0")/../../data/reports/ProjectDataReport.xml"

# Each writer as "NAME|COMMAND…" with @OUT where the chosen name goes.
writers=(
    "export-master|export-master $work/doc.wj2 @OUT"
    "report printout|print-report $work/doc.wj2 001 @OUT"
    "script printout|script-print $work/doc.wj2 pdf 0 001 @OUT"
    "report designer PDF|run-report $work/doc.wj2 $definition @OUT"
    "company list|companies-export $work/doc.wj2 @OUT 3 ; type,company,city"
    "mobile company list|companies-mobile $work/doc.wj2 @OUT"
    "mobile report|script-exchange $work/doc.wj2 export 001 @OUT"
    "settings|settings-save @OUT"
)

run() { # the writer's command with its chosen name
    local command="$1" out="$2"
    local -a words
    read -r -a words <<<"${command//@OUT/$out}"
    "$tool" "${words[@]}" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; return 1; }
}

failed=0
for entry in "${writers[@]}"; do
    name="${entry%%|*}"
    command="${entry#*|}"
    for kind in link dangling; do
        cp "$work/vorlage.wj2" "$work/doc.wj2"
        rm -f "$work/out/"* "$work/other/"*
        out="$work/out/ziel.dat"
        case "$name" in
            *PDF | *printout) out="$work/out/ziel.pdf" ;;
            export-master) out="$work/out/ziel.wj2" ;;
            company\ list) out="$work/out/ziel.csv" ;;
            mobile\ report) out="$work/out/ziel.wje" ;;
        esac
        printf 'fremde Datei\n' >"$work/other/fremd"
        chmod 600 "$work/other/fremd"
        if [ "$kind" = link ]; then
            ln -s "$work/other/fremd" "$out"
        else
            ln -s "$work/other/neu" "$out"
        fi
        if ! run "$command" "$out"; then
            echo "FAIL $name, $kind: the command failed" >&2
            failed=1
            continue
        fi
        problem=""
        [ -L "$out" ] && problem="the link is still there"
        [ -f "$out" ] && [ -s "$out" ] || problem="$problem; no file written at the name"
        [ "$(cat "$work/other/fremd")" = "fremde Datei" ] || problem="$problem; written through the link"
        [ ! -e "$work/other/neu" ] || problem="$problem; made where the dangling link led"
        [ "$(ls -A "$work/other")" = fremd ] || problem="$problem; left in the other folder: $(ls -A "$work/other")"
        if [ -n "$problem" ]; then
            echo "FAIL $name, $kind:$problem" >&2
            failed=1
        fi
    done
done
[ "$failed" = 0 ]

# The PDFs' modes. Each run is a process of its own started with the umask.
mode() { stat -c %a "$1"; }
for entry in "report printout|print-report $work/doc.wj2 001 @OUT" \
    "script printout|script-print $work/doc.wj2 pdf 0 001 @OUT"; do
    name="${entry%%|*}"
    command="${entry#*|}"
    rm -f "$work/out/"*
    (umask 077 && run "$command" "$work/out/neu.pdf")
    printf 'alt\n' >"$work/out/privat.pdf"
    chmod 600 "$work/out/privat.pdf"
    (umask 077 && run "$command" "$work/out/privat.pdf")
    (umask 022 && run "$command" "$work/out/offen.pdf")
    printf 'alt\n' >"$work/out/gruppe.pdf"
    chmod 640 "$work/out/gruppe.pdf"
    (umask 022 && run "$command" "$work/out/gruppe.pdf")
    got="$(mode "$work/out/neu.pdf") $(mode "$work/out/privat.pdf") $(mode "$work/out/offen.pdf") $(mode "$work/out/gruppe.pdf")"
    echo "$name: new under 077, over 0600 under 077, new under 022, over 0640 under 022: $got"
    [ "$got" = "600 600 644 640" ]
    [ "$(head -c 4 "$work/out/privat.pdf")" = "%PDF" ]
    [ "$(ls -A "$work/out" | wc -l)" = 4 ]
done
echo ok
