#!/usr/bin/env bash
# kvxtool album and album-upload on a document with two photos. album: the
# page handed to the browser shows both pictures in every layout; a layout
# script that throws fails the command with the error on stderr.
# album-upload against a local FTP server (pyftpdlib): the pages and the
# image folder arrive under the path of the address, with an installed layout
# and with an own layout file; a wrong password fails and leaves nothing on
# the server; the password is never printed. The user's own upload settings
# are the same after every run.
#
# Every check says where it failed: the case it belongs to, its line and the
# command (a run of the whole suite keeps no more than that). The bounds are
# those of a loaded machine: a server is waited for until it says its port,
# for up to two minutes, and a flood must end by the upload's own bounds,
# well before the hard stop that would end an upload without any.
set -Eeuo pipefail
tool="$1"
scripts="$2"
ftpserver="$3"
work="$(mktemp -d)"
server=
current="setting up"
# What the harness said last goes with the failure.
said() {
    if [ -s "$work/err" ]; then sed 's/^/    stderr: /' "$work/err" >&2; fi
    if [ -s "$work/out" ]; then sed 's/^/    stdout: /' "$work/out" >&2; fi
}
trap 'echo "kvxtool_album: failed in \"$current\", line $LINENO: $BASH_COMMAND" >&2; said' ERR
fail() {
    echo "kvxtool_album: failed in \"$current\": $*" >&2
    said
    exit 1
}
cleanup() {
    if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
# The port a server started in the background prints on its first line.
# Each server writes a file of its own: the shell truncates a file named
# again only once the new server's process runs, and a read before that
# would find the port of the server before it, ended by then.
portOf() {
    local file="$1" pid="$2" waited=0
    while [ ! -s "$file" ]; do
        kill -0 "$pid" 2>/dev/null || fail "the server ended without a port"
        [ "$waited" -lt 1200 ] || fail "no port from the server after two minutes"
        sleep 0.1
        waited=$((waited + 1))
    done
    # The line is whole once it ends.
    while [ "$(tail -c 1 "$file" | od -An -c | tr -d ' ')" != '\n' ]; do sleep 0.1; done
    head -n 1 "$file"
}
"$tool" new "$work/Album.wj2" >/dev/null
convert -size 300x200 xc:red "$work/a.png"
convert -size 200x300 xc:blue "$work/b.png"
"$tool" add-photo "$work/Album.wj2" 1 1 "$work/a.png" >/dev/null
"$tool" add-photo "$work/Album.wj2" 1 2 "$work/b.png" >/dev/null

for layout in 0 column comments; do
    current="album, layout $layout"
    page=$("$tool" album "$work/Album.wj2" "$layout" "$work/page-$layout.html")
    # The page handed over outlives the process, with its two pictures
    # beside it.
    case "$page" in /*.html) ;; *) fail "not a page: $page" ;; esac
    [ -f "$page" ]
    [ "$(find "$(dirname "$page")" -type f | wc -l)" = 3 ]
    [ "$(grep -o '<img' "$work/page-$layout.html" | wc -l)" = 2 ]
done

current="album, an unknown layout"
if "$tool" album "$work/Album.wj2" 3 2>"$work/err"; then fail "the album was made"; fi
grep -q "Unbekanntes Layout 3" "$work/err"

current="album, a layout script that throws"
mkdir "$work/scripts"
cp "$scripts/common.js" "$work/scripts/"
printf 'throw new Error("kaputt");\n' >"$work/scripts/photoalbum-tab.js"
if KVX_SCRIPT_DIR="$work/scripts" "$tool" album "$work/Album.wj2" tab >/dev/null 2>"$work/err"
then
    fail "the album was made"
fi
grep -q "photoalbum-tab.js" "$work/err"
grep -q "kaputt" "$work/err"

current="starting the FTP server"
mkdir "$work/ftp"
/usr/bin/python3 "$ftpserver" "$work/ftp" kvx 'ge heim' >"$work/port" &
server=$!
port=$(portOf "$work/port" "$server")
# Fails the test when a file holds the text.
absent() {
    local text="$1"
    shift
    if grep -q -- "$text" "$@"; then
        fail "found \"$text\" in $*"
    fi
}
upload() { printf '%s\n' "$1" | "$tool" album-upload "$work/Album.wj2" "$2" "$3" >"$work/out" 2>"$work/err"; }

# What the user keeps for the dialog, in a settings folder of this test: an
# upload through the harness leaves it as it was, the old password included.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/Tarnholm - Software"
settings="$XDG_CONFIG_HOME/Tarnholm - Software/Werkjournal.conf"
cat >"$settings" <<'END'
[PhotoAlbumUploadDialog]
Filename=projekte/baustelle.html
Host=ftp://www.example.org
LIP=altes
Layout=
Layout-Index=1
User-ID=bauleiter
remember=true
END
uploadSettings() {
    awk '/^\[/ { inside = ($0 == "[PhotoAlbumUploadDialog]") } inside && NF' "$settings" | sort
}
userSettings=$(uploadSettings)
unchanged() {
    if [ "$(uploadSettings)" != "$userSettings" ]; then
        cat "$settings" >&2
        fail "the user's upload settings changed (above)"
    fi
}

current="upload, an installed layout"
upload 'ge heim' tab "ftp://kvx@127.0.0.1:$port/x/album.html" || fail "$(cat "$work/err")"
[ "$(cat "$work/out")" = "http://127.0.0.1:$port/x/album.html" ]
grep -q '<img' "$work/ftp/x/album.html"
grep -q 'width:33%' "$work/ftp/x/album.html"
[ "$(ls "$work/ftp/x/album_images" | grep -c '\.jpg$')" -ge 2 ]
absent 'ge heim' "$work/out" "$work/err"
unchanged

current="upload, an own layout file"
cp "$scripts/photoalbum.upload.js" "$work/eigenes.js"
upload 'ge heim' "$work/eigenes.js" "ftp://kvx@127.0.0.1:$port/y/fotos.htm" \
    || fail "$(cat "$work/err")"
grep -q 'width:60%' "$work/ftp/y/fotos.htm"
[ "$(ls "$work/ftp/y/fotos_images" | grep -c '\.jpg$')" -ge 2 ]

current="upload, a wrong password"
rm -rf "$work/ftp/"*
if upload falsch 0 "ftp://kvx@127.0.0.1:$port/x/album.html"; then fail "the upload succeeded"; fi
[ -z "$(ls -A "$work/ftp")" ]
[ ! -s "$work/out" ]
grep -q 'Login bei dem FTP server' "$work/err"
absent falsch "$work/err"
unchanged

current="upload, a password in the address"
# The password never goes into the address.
if upload 'ge heim' 0 "ftp://kvx:ge%20heim@127.0.0.1:$port/x/album.html"; then
    fail "the upload succeeded"
fi
absent 'ge heim' "$work/out" "$work/err"
absent 'ge%20heim' "$work/out" "$work/err"
[ -z "$(ls -A "$work/ftp")" ]
unchanged

# A server that floods replies or data: the upload ends with a message
# within its bounds (a second of silence, two for a command) instead of
# holding the harness. Alone it ends in a few seconds; on a machine busy
# enough to stall it for a while it may take longer, yet one without bounds
# runs until the hard stop at 180 s, past the 120 s allowed.
flooder="$(dirname "$ftpserver")/ftpflood.py"
for mode in greeting stor listdata stordata; do
    current="upload against the $mode flood"
    /usr/bin/python3 "$flooder" "$mode" >"$work/port-$mode" &
    flood=$!
    floodport=$(portOf "$work/port-$mode" "$flood")
    started=$(date +%s)
    if KVXTOOL_FTP_BOUNDS=1000,2000 timeout 180 bash -c \
        "printf 'pw\n' | '$tool' album-upload '$work/Album.wj2' 0 'ftp://kvx@127.0.0.1:$floodport/x/album.html'" \
        >"$work/out" 2>"$work/err"; then
        fail "the upload succeeded"
    fi
    kill "$flood" 2>/dev/null || true
    wait "$flood" 2>/dev/null || true
    took=$(( $(date +%s) - started ))
    if [ "$took" -gt 120 ]; then
        fail "it took $took s"
    fi
    if ! grep -Eq 'Zeitüberschreitung|zu groß' "$work/err"; then
        cat "$work/err" >&2
        fail "no message (its output above)"
    fi
    grep -q 'Fotoalbum nicht hochgeladen' "$work/err"
    unchanged
done

# A server that takes 10 kB of each file, ends the data connection (closed
# or reset) and answers "226": the photo of 1 MB is not whole on the server,
# and the upload says so and stops there.
current="a document with a photo of 1 MB"
"$tool" new "$work/Gross.wj2" >/dev/null
convert -size 600x600 xc: +noise Random "$work/gross.jpg"
"$tool" add-photo "$work/Gross.wj2" 1 1 "$work/gross.jpg" >/dev/null
for mode in cut cutreset; do
    current="upload against the $mode server"
    rm -rf "$work/cut"
    mkdir "$work/cut"
    /usr/bin/python3 "$flooder" "$mode" "$work/cut" >"$work/port-$mode" &
    cutter=$!
    cutport=$(portOf "$work/port-$mode" "$cutter")
    if printf 'pw\n' | "$tool" album-upload "$work/Gross.wj2" 0 \
        "ftp://kvx@127.0.0.1:$cutport/x/album.html" >"$work/out" 2>"$work/err"; then
        fail "the upload succeeded"
    fi
    kill "$cutter" 2>/dev/null || true
    wait "$cutter" 2>/dev/null || true
    grep -q 'Die Datei auf dem Server ist unvollständig' "$work/err"
    grep -q 'Fotoalbum nicht hochgeladen' "$work/err"
    [ ! -s "$work/out" ]
    unchanged
done
echo ok
