#!/usr/bin/env python3
"""Counts the stored texts that a printout leaves out.

    bench/missing_texts.py SAMPLE.wj2 REPORTS.pdf [--show N]
    bench/missing_texts.py SAMPLE.wj2 LIST.pdf --texts TABLE.COLUMN[=TYPE] ... [--show N]

In the first form REPORTS.pdf is a printout of every report of SAMPLE (as
kvxbench_printreport writes all.pdf): for each report the texts of its table
sections are read from the document (descriptions and comments, and the
company names beside them) and looked for on the report's own pages (found by
the report number in the head of every page). In the second form every
non-empty value of the columns given is looked for anywhere in LIST.pdf (a
list across all reports, the company list).

A text is looked for word by word, the way a reader follows a cell: on along
the line, then down to the next line that starts at the cell's left edge, or
on to the top of the next page when the row was split. It counts as missing
when no place holds all of its words in that order.

Prints one line per kind of text and a total; exits 0 whatever it finds.
"""
import bisect
import html
import re
import sqlite3
import subprocess
import sys
from collections import defaultdict

WORD = re.compile(r'<page |<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" '
                  r'xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>')
NUMBER = re.compile(r'^\d+[A-Za-z]?')

# Table, text column, type, section: the rows the report prints with a
# company column beside them.
TABLES = [
    ("entry_attendee", "comment", None, "Anwesende"),
    ("entry_progress", "description", 3, "Abnahmen"),
    ("entry_constructionmeasure", "description", None, "Wichtige Baumaßnahmen"),
    ("entry_task", "description", 1, "Weisungen"),
    ("entry_progress", "description", 4, "Mängel"),
    ("entry_progress", "description", 1, "Verzüge"),
    ("entry_progress", "description", 2, "Behinderungen"),
    ("entry_concern", "description", None, "Bedenkenanmeldungen"),
    ("entry_task", "description", 2, "Zusatzleistungen"),
    ("entry_telephone_notice", "description", None, "Telefonnotizen"),
]


def read_words(pdf):
    """Words per page: (xMin, yMin, xMax, text), pages counted from 0."""
    out = subprocess.run(["pdftotext", "-bbox", pdf, "-"], check=True,
                         stdout=subprocess.PIPE).stdout.decode("utf-8")
    pages = []
    for m in WORD.finditer(out):
        if m.group(0).startswith("<page"):
            pages.append([])
            continue
        pages[-1].append((float(m.group(1)), float(m.group(2)), float(m.group(3)),
                          html.unescape(m.group(5))))
    return pages


def report_pages(pages):
    """Page numbers per report number, from "Baubericht-Nr.: 0501" heads."""
    result = defaultdict(list)
    for index, page in enumerate(pages):
        words = page.words
        for i, word in enumerate(words[:-1]):
            if word[3] == "Baubericht-Nr.:":
                m = NUMBER.match(words[i + 1][3])
                if m:
                    result[m.group(0)].append(index)
                break
    return result


class Page:
    """The words of one page with the two ways on from a word."""

    def __init__(self, words):
        self.words = words
        # Right neighbour on the same line, when close enough to be the
        # next word of the same cell.
        self.right = [None] * len(words)
        lines = defaultdict(list)
        for i, w in enumerate(words):
            lines[round(w[1], 1)].append(i)
        self.left = [None] * len(words)
        for members in lines.values():
            members.sort(key=lambda i: words[i][0])
            for a, b in zip(members, members[1:]):
                gap = words[b][0] - words[a][2]
                if -0.5 < gap < 5.0:
                    self.right[a] = b
                    self.left[b] = a
        # Line starts by their left edge, top to bottom.
        self.starts = defaultdict(list)
        for i, w in enumerate(words):
            self.starts[int(round(w[0]))].append((w[1], i))
        for column in self.starts.values():
            column.sort()

    def below(self, x0, y):
        """The first word under y whose left edge is at x0."""
        best = None
        for key in range(int(round(x0)) - 2, int(round(x0)) + 3):
            column = self.starts.get(key)
            if not column:
                continue
            at = bisect.bisect_right(column, (y + 1.0, len(self.words)))
            while at < len(column):
                wy, i = column[at]
                if abs(self.words[i][0] - x0) < 1.5:
                    if best is None or wy < best[0]:
                        best = (wy, i)
                    break
                at += 1
        return None if best is None else best[1]


class Reader:
    """Follows a text through the words of a report's pages."""

    def __init__(self, pages, numbers):
        self.pages = pages
        self.numbers = numbers
        self.by_text = defaultdict(list)
        for p in numbers:
            for i, w in enumerate(pages[p].words):
                self.by_text[w[3]].append((p, i))

    def follows(self, page, index, words):
        # The cell's left edge: where the line of the first word starts (a
        # label such as "Notiz:" may stand before the text).
        start = index
        while self.pages[page].left[start] is not None:
            start = self.pages[page].left[start]
        x0 = self.pages[page].words[start][0]
        for want in words[1:]:
            nxt = self.next_word(page, index, x0)
            if nxt is None:
                return False
            page, index = nxt
            # A text joined to the next piece of its cell ends in ",".
            if self.pages[page].words[index][3] not in (want, want + ","):
                return False
        return True

    def next_word(self, page, index, x0):
        here = self.pages[page]
        if here.right[index] is not None:
            return page, here.right[index]
        under = here.below(x0, here.words[index][1])
        if under is not None:
            return page, under
        # A row split over a page break goes on at the top of the next page.
        if page + 1 in self.numbers:
            top = self.pages[page + 1].below(x0, -1000.0)
            if top is not None:
                return page + 1, top
        return None

    def found(self, text):
        words = text.split()
        if not words:
            return True
        for page, index in self.by_text.get(words[0], []):
            if self.follows(page, index, words):
                return True
        return False


def count(reader, texts, counts, examples, show, label=""):
    for what, value in texts:
        if not value or not value.strip():
            continue
        counts[what][0] += 1
        if not reader.found(value):
            counts[what][1] += 1
            if len(examples) < show:
                examples.append("%s%s: %s" % (label, what, value))


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    show = int(argv[argv.index("--show") + 1]) if "--show" in argv else 5
    specs = []
    if "--texts" in argv:
        for spec in argv[argv.index("--texts") + 1:]:
            if spec.startswith("--"):
                break
            specs.append(spec)
    db = sqlite3.connect("file:%s?mode=ro" % argv[1], uri=True)
    pages = [Page(words) for words in read_words(argv[2])]
    counts = defaultdict(lambda: [0, 0])
    examples = []

    if specs:
        reader = Reader(pages, set(range(len(pages))))
        for spec in specs:
            name, _, kind = spec.partition("=")
            table, column = name.split(".")
            if not re.fullmatch(r"\w+", table) or not re.fullmatch(r"\w+", column):
                print("bad column: " + spec, file=sys.stderr)
                return 2
            sql = "SELECT %s FROM %s" % (column, table)
            args = []
            if kind:
                sql += " WHERE type = ?"
                args.append(int(kind))
            texts = [(spec, row[0]) for row in db.execute(sql, args)
                     if isinstance(row[0], str)]
            count(reader, texts, counts, examples, show)
        reports = None
    else:
        by_number = report_pages(pages)
        reports = db.execute("SELECT id, number FROM entry ORDER BY id").fetchall()
        for entry_id, number in reports:
            m = NUMBER.match((number or "").strip())
            numbers = set(by_number.get(m.group(0), [])) if m else set()
            reader = Reader(pages, numbers)
            for table, column, kind, section in TABLES:
                sql = ("SELECT t.%s, c.company FROM %s t LEFT JOIN company c "
                       "ON c.id = t.company_id WHERE t.entry_id = ?" % (column, table))
                args = [entry_id]
                if kind is not None:
                    sql += " AND t.type = ?"
                    args.append(kind)
                texts = []
                for text, company in db.execute(sql, args):
                    texts += [(section, text), (section + ", Firma", company)]
                count(reader, texts, counts, examples, show, "%s " % number)

    total = [0, 0]
    for what in sorted(counts):
        checked, missing = counts[what]
        total[0] += checked
        total[1] += missing
        print("%-36s %7d texts %6d missing" % (what, checked, missing))
    scope = "%d reports, " % len(reports) if reports is not None else ""
    print("%-36s %7d texts %6d missing (%s%d pages)"
          % ("all", total[0], total[1], scope, len(pages)))
    for line in examples:
        print("  missing: " + line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
