#!/usr/bin/env python3
"""Counts the words printed past a margin and the words printed over each other.

    bench/margin_sweep.py KVXTOOL WORKDIR [--margins 0,20,50,70] [--fonts 9,12,16,20,24]
                          [--show N]

Makes a sample document in WORKDIR with kvxtool (three reports whose texts are
hard on a line breaker: compounds of 57-73 letters after a blank at a
paragraph's start and inside it, line breaks inside cells, leading and
trailing blanks, names of 200 characters, crews with counts of 1234, 12345
and 2^53, times "05:01-16:01" with breaks of 30 and 31 minutes, machines with
remarks of 400 letters), then prints it at every margin (all four sides) and
contents font size given: the report printout, the lists 0-9 and the script
printouts 0 and 1. Each PDF is read back with `pdftotext -bbox`:

- a word is past a margin when its box reaches more than 1 pt (the rounding
  of a margin to device pixels) past the left or right margin (for the
  script printouts, which keep their script's own layout, past the paper);
- two words overlap when their boxes share more than 1 pt across and half
  the lower box's height.

The settings (margins, font) go into an INI file under WORKDIR/config, so
the real user's settings are never read or written. Prints one line per
printout kind with its counts summed over the runs, and a total; exits 0
whatever it finds.
"""
import argparse
import html
import os
import re
import sqlite3
import subprocess
import sys
from collections import defaultdict

A4_WIDTH = 595.28
PT_PER_MM = 72.0 / 25.4
SLACK = 1.0

WORD = re.compile(r'<page width="([-0-9.]+)"|<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" '
                  r'xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>')

COMPOUNDS = [
    "Außenwandwärmedämmverbundsystemanschlussfugendichtungsbänder",
    "Tiefgaragenbodenbeschichtungsarbeitenkoordinationsbesprechungsprotokollen",
    "Donaudampfschifffahrtsgesellschaftskapitänsmützenabzeichen",
    "Stahlbetonfertigteilmontagearbeitenüberwachungsberichte",
]


def texts():
    """Cell texts, each a different trap for the line breaker."""
    out = []
    for c in COMPOUNDS:
        out += [
            " " + c + " wurde geprüft.",
            "Heute " + c + " und danach " + c,
            "Erste Zeile\n  " + c + "\nletzte Zeile ",
            "  " + c + "  ",
            "Kurz " * 40 + c,
        ]
    out.append("N" * 200)
    out.append(("Wort " * 60).strip())
    return out


def fill(db_path):
    con = sqlite3.connect(db_path)
    cur = con.cursor()
    entries = [r[0] for r in cur.execute("SELECT id FROM entry ORDER BY id")]
    t = texts()
    cur.execute("DELETE FROM company")
    cur.execute("INSERT INTO company (id, category, type, firstname, lastname, company, street, "
                "plz, city, telephone, telefax, mobile, email) VALUES "
                "(501, 2, 'Rohbau', '', '', ?, '', '', '', '', '', '', '')",
                ("Bauunternehmung " + COMPOUNDS[0],))
    cur.execute("INSERT INTO company (id, category, type, firstname, lastname, company, street, "
                "plz, city, telephone, telefax, mobile, email) VALUES "
                "(502, 2, '', '', '', 'Hochbau Süd', '', '', '', '', '', '', '')")
    wid = 0
    for n, entry in enumerate(entries):
        # Numbered, no longer drafts: the printouts are asked for by number.
        cur.execute("UPDATE entry SET progress = ?, inspection_date = ?, number = ? WHERE id = ?",
                    (t[n % len(t)] + "\n" + t[(n + 3) % len(t)], "2026-03-0%d" % (n + 1),
                     "%03d" % (n + 1), entry))
        for k in range(6):
            # Deficiencies, delays, obstructions, acceptances and the rest
            # of the sections the lists read.
            for ptype in (1, 2, 3, 4):
                cur.execute("INSERT INTO entry_progress (entry_id, company_id, description, type) "
                            "VALUES (?, ?, ?, ?)", (entry, 501 if k % 2 else 502,
                                                    t[(n + k + ptype) % len(t)], ptype))
        for k, (count, frm, to, brk) in enumerate([(1234, "05:01:00", "16:01:00", 31),
                                                   (12345, "06:30:00", "14:30:00", 30),
                                                   (2 ** 53, "07:00:00", "16:00:00", 30)]):
            wid += 1
            cur.execute("INSERT INTO entry_workforce (id, entry_id, company_id, comment, "
                        "person_count, person_type, man_hours, pos) VALUES (?, ?, ?, ?, 0, '', 0, ?)",
                        (wid, entry, 501 if k != 1 else 502, t[(n + k) % len(t)], k + 1))
            cur.execute("INSERT INTO entry_time_recording (entry_id, workforce_id, person_count, "
                        "person_type, time_from, time_to, breaks, hours) VALUES "
                        "(?, ?, ?, 'Betonfacharbeiter', ?, ?, ?, 9876.5)",
                        (entry, wid, count, frm, to, brk))
        for k in range(3):
            cur.execute("INSERT INTO entry_equipment (entry_id, equipment, operating_zone, "
                        "company_id, entry_time, exit_time, operating_time, downtime, "
                        "downtime_reasons, comment) VALUES (?, ?, 'Baugrube', 501, '05:01:00', "
                        "'16:01:00', 480, 31, 'Regen', ?)",
                        (entry, COMPOUNDS[k], ("Bemerkung " + COMPOUNDS[k] + " ") * 6))
    con.commit()
    con.close()


def words(pdf):
    pages = []
    try:
        text = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True,
                              text=True, timeout=300).stdout
    except subprocess.TimeoutExpired:
        return pages
    for m in WORD.finditer(text):
        if m.group(1) is not None:
            pages.append([])
        elif pages:
            pages[-1].append((float(m.group(2)), float(m.group(3)), float(m.group(4)),
                              float(m.group(5)), html.unescape(m.group(6))))
    return pages


def faults(pdf, margin_mm):
    left = margin_mm * PT_PER_MM
    right = A4_WIDTH - margin_mm * PT_PER_MM
    outside = []
    overlaps = []
    for p, page in enumerate(words(pdf), 1):
        for w in page:
            if w[0] < left - SLACK or w[2] > right + SLACK:
                outside.append((p, w))
        # Words of one line sorted by x: only neighbours can overlap.
        ordered = sorted(page, key=lambda w: w[0])
        for i, a in enumerate(ordered):
            for b in ordered[i + 1:]:
                if b[0] >= a[2] - SLACK:
                    break
                across = min(a[2], b[2]) - max(a[0], b[0])
                down = min(a[3], b[3]) - max(a[1], b[1])
                if across > SLACK and down > 0.5 * min(a[3] - a[1], b[3] - b[1]):
                    overlaps.append((p, a, b))
    return outside, overlaps


def write_settings(config, margin, size):
    folder = os.path.join(config, "Tarnholm - Software")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Werkjournal.conf"), "w", encoding="utf-8") as f:
        f.write("[Printout]\n")
        for side in ("Left", "Right", "Top", "Bottom"):
            f.write("%s%%20Margin=%d\n" % (side, margin))
        f.write('Normaltext="Arial,%d,-1,5,50,0,0,0,0,0"\n' % size)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kvxtool")
    ap.add_argument("workdir")
    ap.add_argument("--margins", default="0,20,50,70")
    ap.add_argument("--fonts", default="9,12,16,20,24")
    ap.add_argument("--show", type=int, default=0)
    args = ap.parse_args()
    work = os.path.abspath(args.workdir)
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
               QT_QPA_PLATFORM="offscreen")
    sample = os.path.join(work, "sweep.wj2")
    if not os.path.exists(sample):
        subprocess.run([args.kvxtool, "new", sample], env=env, check=True)
        subprocess.run([args.kvxtool, "add-reports", sample, "3"], env=env, check=True)
        fill(sample)
    numbers = ",".join(str(r[0]) for r in sqlite3.connect(sample).execute(
        "SELECT number FROM entry ORDER BY id"))

    kinds = [("report", ["print-report", sample] + numbers.split(",") + ["{out}"])]
    for k in range(10):
        kinds.append(("list %d" % k, ["print-list", sample, str(k), "{out}", "--all",
                                      "--company-list"] if k in (8, 9) else
                      ["print-list", sample, str(k), "{out}", "--all"]))
    for k in (0, 1):
        kinds.append(("script %d" % k, ["script-print", sample, "pdf", str(k), numbers, "{out}"]))

    totals = defaultdict(lambda: [0, 0])
    shown = 0
    for margin in [int(m) for m in args.margins.split(",")]:
        for size in [int(s) for s in args.fonts.split(",")]:
            write_settings(env["XDG_CONFIG_HOME"], margin, size)
            for name, command in kinds:
                out = os.path.join(work, "out.pdf")
                if os.path.exists(out):
                    os.remove(out)
                run = subprocess.run([args.kvxtool] + [c.replace("{out}", out) for c in command],
                                     env=env, capture_output=True, text=True)
                if not os.path.exists(out):
                    continue
                # The script printouts lay their pages out by the script,
                # not by the margins: only the paper's edges hold for them.
                outside, overlaps = faults(out, 0 if name.startswith("script") else margin)
                totals[name][0] += len(outside)
                totals[name][1] += len(overlaps)
                for item in (outside + overlaps):
                    if shown < args.show:
                        print("  %s, %d mm, %d pt: %s" % (name, margin, size, item))
                        shown += 1
    all_out = all_over = 0
    for name, _ in kinds:
        o, v = totals[name]
        all_out += o
        all_over += v
        print("%-10s past a margin %5d   overlapping %5d" % (name, o, v))
    print("%-10s past a margin %5d   overlapping %5d" % ("total", all_out, all_over))
    return 0


if __name__ == "__main__":
    sys.exit(main())
