#!/usr/bin/env bash
# kvxtool mail: report 012 of the project Neubau goes to the mail program (a
# script first on PATH that writes down its arguments) with the list's
# recipients, the stored subject filled in and the PDF under its visible
# name; an address that would add an attachment never reaches it, and a
# failing mail program fails the command.
set -euo pipefail
tool="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/xdg-email" <<SCRIPT
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a"; done >"$work/args"
for a in "\$@"; do case "\$a" in *.pdf) pdftotext "\$a" "$work/attachment.txt";; esac; done
exit \${MAIL_EXIT:-0}
SCRIPT
chmod +x "$work/bin/xdg-email"
export PATH="$work/bin:$PATH"

"$tool" new "$work/doc.wj2" >/dev/null
sqlite3 "$work/doc.wj2" "UPDATE kvx SET name = 'Neubau', email_subject = '\$Projektname, Bericht \$Nummer'
    WHERE id = 1;
  UPDATE entry SET number = '012', locked = 1, env_weather1 = 'Suedwind';
  INSERT INTO addresslist (id, name) VALUES (7, 'Verteiler');
  INSERT INTO addresslist_item (id, addresslist_id, active, bcc, type, lastname, company, email)
    VALUES (1, 7, 1, 0, '', 'Maier', '', 'maier@bau.de'),
           (2, 7, 0, 1, '', 'Chef', '', 'chef@bau.de'),
           (3, 7, 1, 0, '', 'Fremd', '', 'a@b.de?attach=/etc/passwd');"

"$tool" mail "$work/doc.wj2" 012 Verteiler 2>"$work/err"
grep -q "a@b.de?attach=/etc/passwd" "$work/err"
if grep -q "passwd" "$work/args"; then exit 1; fi
grep -qx -- "--bcc" "$work/args"
grep -qx "chef@bau.de" "$work/args"
grep -qx "maier@bau.de" "$work/args"
grep -qx "Neubau, Bericht 012" "$work/args"
grep -q "/Neubau - 012.pdf$" "$work/args"
# The mail program may read the attachment after the program has ended.
test -s "$(grep "/Neubau - 012.pdf$" "$work/args")"
grep -q "Suedwind" "$work/attachment.txt"

if MAIL_EXIT=4 "$tool" mail "$work/doc.wj2" 012 Verteiler 2>"$work/err"; then
  exit 1
fi
grep -q "Der Versand ist fehlgeschlagen!" "$work/err"
echo ok
