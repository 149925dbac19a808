#!/usr/bin/env bash
# Every writer of a file under a name the user chose (the print dialog's
# "print to file" among them), with a link at that name: to a file in
# another folder, and dangling into another folder. The link is replaced by
# the written file, as save-as does; the file it led to stays as it was and
# a dangling link's target is never made. Then the same writers with a hard
# link at the name (its other name keeps the old file), a FIFO (refused with
# a word, never waited on), and a file the user may not write: a read-only
# file of the user's own and, where the test runs as root, root's file in
# the user's folder, daemon's file in the user's group and writable by it,
# and root's file with an ACL letting the user write (refused with a word,
# left as it was with its rights; as root the writers run as "nobody",
# since root writes through every mode), and the user's own file with an
# ACL (written, its owner, mode and ACL kept). Then the
# PDFs of the report printout and the script printout under umask 077 and
# 022: a replaced file keeps its mode, a new one gets the umask's.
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
    "company list printout through the print dialog|print-companies $work/doc.wj2 @OUT --printer"
    "empty form through the print dialog|print-form $work/doc.wj2 @OUT --printer"
)

target_name() { # the file name a writer is given
    case "$1" in
        *PDF | *printout | *dialog) echo ziel.pdf ;;
        export-master) echo ziel.wj2 ;;
        company\ list) echo ziel.csv ;;
        mobile\ report) echo ziel.wje ;;
        *) echo ziel.dat ;;
    esac
}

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
        out="$work/out/$(target_name "$name")"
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

# The writers as an ordinary account where the test runs as root: from a
# copy of the harness and its scripts that the account can read, in a
# folder of its own.
as_user=()
if [ "$(id -u)" = 0 ]; then
    bin="$(dirname "$tool")"
    mkdir -p "$work/tree/bin"
    cp "$tool" "$work/tree/bin/"
    for data in Scripts Translations Dictionaries Help; do
        [ ! -d "$bin/../$data" ] || cp -r "$bin/../$data" "$work/tree/"
    done
    cp "$definition" "$work/tree/vorlage.xml"
    # A sanitizer's suppressions named in the build's tree go beside the copy.
    for variable in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
        value="${!variable:-}"
        if [[ "$value" =~ suppressions=([^:]+) ]]; then
            file="${BASH_REMATCH[1]}"
            cp "$file" "$work/tree/$variable.supp"
            export "$variable=${value//$file/$work/tree/$variable.supp}"
        fi
    done
    chmod -R a+rX "$work/tree"
    chmod 755 "$work"
    tool="$work/tree/bin/kvxtool"
    as_user=(runuser -u nobody --)
    nobody_home="$work/own/home"
    mkdir -p "$nobody_home/runtime"
    chmod 700 "$nobody_home/runtime"
fi
# The writer's command, as the ordinary account where there is one, at
# most a minute (a writer that waits on a FIFO would wait for good).
run_as_user() {
    local command="$1" out="$2"
    local -a words
    read -r -a words <<<"${command//@OUT/$out}"
    if [ "${#as_user[@]}" -gt 0 ]; then
        timeout 60 "${as_user[@]}" env HOME="$nobody_home" XDG_CONFIG_HOME="$nobody_home/.config" \
            XDG_RUNTIME_DIR="$nobody_home/runtime" TMPDIR="$nobody_home" "$tool" "${words[@]}" >/dev/null 2>"$work/err"
    else
        timeout 60 "$tool" "${words[@]}" >/dev/null 2>"$work/err"
    fi
}
# What lies at a name, in words.
what_is() {
    if [ -L "$1" ]; then
        echo "a link"
    elif [ -p "$1" ]; then
        echo "a FIFO"
    elif [ -d "$1" ]; then
        echo "a folder"
    elif [ -f "$1" ]; then
        echo "a file of $(stat -c %s "$1") bytes starting \"$(head -c 4 "$1" | tr -cd '[:print:]')\", $(stat -c %h "$1") name(s)"
    else
        echo "nothing"
    fi
}

plants=(hardlink fifo readonly)
[ "$(id -u)" != 0 ] || plants+=(rootowned daemongroup rootacl ownacl)
own="$work/own"
for entry in "${writers[@]}"; do
    name="${entry%%|*}"
    command="${entry#*|}"
    command="${command//"$work/doc.wj2"/$own/doc.wj2}"
    [ "${#as_user[@]}" = 0 ] || command="${command//"$definition"/$work/tree/vorlage.xml}"
    for kind in "${plants[@]}"; do
        rm -rf "$own/out" "$own/other"
        mkdir -p "$own/out" "$own/other"
        cp "$work/vorlage.wj2" "$own/doc.wj2"
        out="$own/out/$(target_name "$name")"
        printf 'alte Fassung\n' >"$own/other/alt"
        case "$kind" in
            hardlink) ln "$own/other/alt" "$out" ;;
            fifo) mkfifo "$out" ;;
            readonly)
                printf 'alte Fassung\n' >"$out"
                chmod 444 "$out"
                ;;
            rootowned | rootacl | ownacl)
                printf 'alte Fassung\n' >"$out"
                chmod 644 "$out"
                ;;
            daemongroup)
                printf 'alte Fassung\n' >"$out"
                chmod 664 "$out"
                ;;
        esac
        if [ "${#as_user[@]}" -gt 0 ]; then
            chown -R nobody: "$own"
            # Another account's file stays that account's, in the account's
            # folder: root's, root's with an ACL letting "nobody" write, and
            # daemon's in the group of "nobody" and writable by it.
            case "$kind" in
                rootowned) chown root: "$out" ;;
                rootacl)
                    chown root: "$out"
                    setfacl -m u:nobody:rw "$out"
                    ;;
                daemongroup) chown daemon:nogroup "$out" ;;
                ownacl) setfacl -m u:daemon:rw "$out" ;;
            esac
        fi
        rights_before="$(stat -c '%U:%G %a' "$out" 2>/dev/null || true) $(getfacl -cp "$out" 2>/dev/null | tr '\n' ' ')"
        rc=0
        run_as_user "$command" "$out" || rc=$?
        # What the writer said, without its notes and Qt's own.
        word="$( (grep -v -e '^\[Meldung\]' -e '^\[Frage\]' -e '^QStandardPaths' \
            -e '^This plugin does not support' "$work/err" || true) | tr '\n' ' ' | cut -c 1-200 | sed 's/ *$//')"
        echo "$name, $kind: rc $rc; at the name: $(what_is "$out"); the other name: $(cat "$own/other/alt")${word:+; said: $word}"
        problem=""
        if [ "$kind" = ownacl ]; then
            # The user's own file: written, with its owner, mode and ACL kept.
            [ "$rc" = 0 ] || problem="the command failed: $(cat "$work/err")"
            [ "$(cat "$out")" != "alte Fassung" ] || problem="$problem; not written"
            rights_after="$(stat -c '%U:%G %a' "$out") $(getfacl -cp "$out" 2>/dev/null | tr '\n' ' ')"
            [ "$rights_after" = "$rights_before" ] || problem="$problem; rights before: $rights_before, after: $rights_after"
        elif [ "$kind" = hardlink ]; then
            [ "$rc" = 0 ] || problem="the command failed: $(cat "$work/err")"
            [ -f "$out" ] && [ ! -L "$out" ] && [ -s "$out" ] || problem="$problem; no file written at the name"
            [ "$(stat -c %h "$out" 2>/dev/null)" = 1 ] || problem="$problem; the name is still a hard link"
            [ "$(cat "$own/other/alt")" = "alte Fassung" ] || problem="$problem; written into the other name"
        else
            [ "$rc" != 0 ] || problem="written"
            [ "$rc" != 124 ] || problem="waited on the name for a minute"
            [ -n "$word" ] || problem="$problem; refused without a word"
            if [ "$kind" = fifo ]; then
                [ -p "$out" ] || problem="$problem; the FIFO is gone"
            else
                [ "$(cat "$out")" = "alte Fassung" ] || problem="$problem; the file at the name changed"
                rights_after="$(stat -c '%U:%G %a' "$out") $(getfacl -cp "$out" 2>/dev/null | tr '\n' ' ')"
                [ "$rights_after" = "$rights_before" ] || problem="$problem; rights before: $rights_before, after: $rights_after"
            fi
        fi
        left="$(ls -A "$own/out")"
        [ "$left" = "$(basename "$out")" ] || problem="$problem; left in the folder: $left"
        if [ -n "$problem" ]; then
            echo "FAIL $name, $kind: $problem" >&2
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
