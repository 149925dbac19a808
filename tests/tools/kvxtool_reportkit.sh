#!/usr/bin/env bash
# kvxtool run-report: the shipped project data sheet shows the project and its
# first address when they are chosen; a definition that would delete is
# refused and deletes nothing.
set -euo pipefail
tool="$1"
definition="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$tool" new "$work/doc.wj2" >/dev/null
sqlite3 "$work/doc.wj2" "INSERT INTO company (id, category, type, firstname, lastname, company,
  street, plz, city, telephone, telefax, mobile, email) VALUES (9, 1, 'Bauherr', 'Eva', 'Roth',
  'Wohnbau Roth', 'Ringstr. 1', '12345', 'Neustadt', '', '', '', '');
  UPDATE kvx SET name = 'Baustelle Nord', address1 = 9, show_projectname = 1,
    show_address1 = 1 WHERE id = 1;"

"$tool" run-report "$work/doc.wj2" "$definition" "$work/blatt.pdf" >/dev/null
text="$(pdftotext "$work/blatt.pdf" -)"
grep -q "Projektdatenblatt" <<<"$text"
grep -q "Baustelle Nord" <<<"$text"
grep -q "Wohnbau Roth" <<<"$text"

# A description of some pages: every page carries its number and the count,
# below the body.
sqlite3 "$work/doc.wj2" "UPDATE kvx SET show_projectdescription = 1,
  projectdescription = replace(hex(zeroblob(2500)), '00', 'Baubeschreibung ') || 'Schluss'
  WHERE id = 1;"
"$tool" run-report "$work/doc.wj2" "$definition" "$work/lang.pdf" >/dev/null
pages="$(pdfinfo "$work/lang.pdf" | sed -n 's/^Pages: *//p')"
[ "$pages" -ge 3 ]
for ((page = 1; page <= pages; ++page)); do
  pdftotext -f "$page" -l "$page" "$work/lang.pdf" - | grep -q "Seite $page/$pages"
done
pdftotext "$work/lang.pdf" - | grep -q "Schluss"

before="$(sqlite3 "$work/doc.wj2" "SELECT count(*) FROM company")"
printf "<report><datasource name='x'>DELETE FROM company</datasource><body/></report>" \
  >"$work/weg.xml"
if "$tool" run-report "$work/doc.wj2" "$work/weg.xml" "$work/weg.pdf" 2>"$work/err"; then
  exit 1
fi
grep -q "Fehler bei Berichtsvorlage" "$work/err"
[ ! -e "$work/weg.pdf" ]
[ "$(sqlite3 "$work/doc.wj2" "SELECT count(*) FROM company")" = "$before" ]
echo ok
