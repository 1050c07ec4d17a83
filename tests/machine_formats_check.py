#!/usr/bin/env python3
"""The machine formats against the table, on a generated log: CSV and JSON parsed with the
standard library must carry the table's numbers, row for row, with and without a range and
per connection; the SVG must be well-formed XML (xmllint) and render (rsvg-convert).

Usage: machine_formats_check.py [EMULATOR...] ZEVRANTO
"""
import csv
import datetime
import io
import json
import os
import random
import re
import subprocess
import sys
import tempfile
from xml.etree import ElementTree

MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
NAMES = ['"Uni Hamburg"', '"T-Online"', '"Arcor,Net"', '"M\xfcnchen"', None]


def make_log(directory, rng):
    lines = []
    for year in (2001, 2002, 2003):
        for month in rng.sample(range(12), 5):
            for _ in range(rng.randint(1, 6)):
                stamp = "Sun, %s %02d 10:00:00 %d" % (MONTHS[month], rng.randint(1, 28), year)
                name = rng.choice(NAMES)
                cn = " CN=%s" % name if name else ""
                lines.append("%s%s CONNECT 64000" % (stamp, cn))
                lines.append("%s%s DISC=0 RX=%d TX=%d TT=%d ERR=%d" % (
                    stamp, cn, rng.randint(0, 5 * 2**20), rng.randint(0, 2**20), rng.randint(0, 9000),
                    rng.randint(0, 3)))
    lines.append("Sun, Feb 30 10:00:00 2003 DISC=0 RX=7")  # days that no month has: no period by day
    lines.append("Sun, Feb 3x 10:00:00 2003 DISC=0 RX=9")
    lines.append("Sun, Jxn 01 10:00:00 2003 DISC=0 RX=5")  # no valid date: dropped by a range
    with open(os.path.join(directory, "isdn.cfg"), "w") as cfg:
        cfg.write("LogFile: isdn.log\r\n")
    with open(os.path.join(directory, "isdn.log"), "wb") as log:
        log.write("\r\n".join(lines).encode("latin-1") + b"\r\n")


def run(zevranto, directory, args):
    result = subprocess.run(zevranto + args, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env={"PATH": "/usr/bin:/bin"})
    if result.returncode != 0:
        raise SystemExit("%s %s failed: %s" % (zevranto, args, result.stderr.decode()))
    return result.stdout


def table_rows(output):
    """(label, rx, tx, total, mbyte, minutes, errors) of every row, with the cost ("12.34") where
    the table has a Cost column, and the statistics."""
    lines = output.decode("latin-1").split("\r\n")
    rule = next(line for line in lines if line.startswith("="))
    width = rule.index(" ")  # the label column, as wide as the first group of the rule
    costs = " Cost" in lines[5]
    rows = []
    for line in lines[7:]:
        if not line or line[0] in "=-":
            continue
        if " lines read, " in line:
            read, rest = line.split(" lines read, ")
            processed = rest.split(" lines processed, ")[0]
            return rows, (int(read.replace(",", "")), int(processed.replace(",", "")))
        label = line[:width].rstrip()
        fields = line[width:].split()
        cost = [fields.pop().replace(",", "")] if costs else []
        hours, minutes = fields[-2].split(":")
        numbers = [int(f.replace(",", "")) for f in fields[-6:-2]]
        rows.append((label, *numbers, int(hours) * 60 + int(minutes), int(fields[-1].replace(",", "")), *cost))
    raise SystemExit("no statistics line in the table")


def numbers(row):
    figures = (int(row["rx"]), int(row["tx"]), int(row["total"]), int(row["mbyte"]), int(row["minutes"]),
               int(row["errors"]))
    if "cost" not in row:
        return figures
    cost = row["cost"]
    return figures + (cost if isinstance(cost, str) else "%.2f" % cost,)


def check(condition, message):
    if not condition:
        raise SystemExit(message)


def compare(zevranto, directory, args):
    per_connection = "--per-connection" in args
    daily = "--daily" in args or "-d" in args
    expected, statistics = table_rows(run(zevranto, directory, args))
    check(expected, "the table of %s has no rows" % args)

    document = run(zevranto, directory, args + ["--format=csv"]).decode("utf-8")
    check("\r" not in document, "CSV lines end with LF")
    header = document.split("\n")[0].split(",")
    costs = any(a.startswith("--tariff") for a in args)
    check(("cost" in header) == costs, "a cost column in CSV exactly with a tariff: %s" % header)
    if costs:
        check(header[-1 if per_connection else -2] == "cost", "cost is last, or before period: %s" % header)
    check((header[:4] == ["kind", "year", "month", "day"]) == daily, "a day column exactly by day: %s" % header)
    records = list(csv.DictReader(io.StringIO(document, newline="")))
    got = []
    for r in records:
        if per_connection:
            label = ("Total" if r["kind"] == "total" else '"%s"' % r["connection"] if r["connection"] else "(none)")
        elif daily:
            check(r["period"] == day_period(r), "the period of %s" % r)
            label = ("Sum %s %s" if r["kind"] == "month" else "%s " + r["day"] + " %s") % (r["month"], r["year"])
        else:
            label = "Sum " + r["year"] if r["kind"] == "year" else "%s %s" % (r["month"], r["year"])
        got.append((label.encode("utf-8").decode("utf-8"), *numbers(r)))
    expected_text = [(label.encode("latin-1").decode("latin-1"), *rest) for label, *rest in expected]
    check(got == expected_text, "CSV of %s:\n%s\nagainst the table:\n%s" % (args, got, expected_text))

    raw = run(zevranto, directory, args + ["--format=json"]).decode("utf-8")
    if costs:
        # Every cost a number with two decimals, right after the errors.
        found = re.findall(r'"errors":-?\d+,"cost":(\d+\.\d\d)[,}]', raw)
        check(len(found) == raw.count('"cost":') == len(expected), "JSON costs of %s: %d" % (args, len(found)))
    data = json.loads(raw)
    check((data["lines_read"], data["lines_processed"]) == statistics, "JSON statistics of %s" % args)
    if per_connection:
        got = [('"%s"' % c["name"] if c["name"] is not None else "(none)", *numbers(c)) for c in data["connections"]]
        got.append(("Total", *numbers(data["total"])))
    elif daily:
        check("years" not in data, "no years by day")
        days = iter(data["days"])
        months = iter(data["months"])
        got = []
        for label, *_ in expected:
            entry = next(months) if label.startswith("Sum ") else next(days)
            check(entry["period"] == (day_period(entry) or None), "the period of %s" % entry)
            got.append((("Sum %s %s" % (entry["month"], entry["year"])) if "day" not in entry
                        else "%s %s %s" % (entry["month"], entry["day"], entry["year"]), *numbers(entry)))
    else:
        months = iter(data["months"])
        years = iter(data["years"])
        got = []
        for label, *_ in expected:
            entry = next(years) if label.startswith("Sum ") else next(months)
            got.append((("Sum " + entry["year"]) if "month" not in entry else "%s %s" % (entry["month"], entry["year"]),
                        *numbers(entry)))
    check(got == expected_text, "JSON of %s:\n%s\nagainst the table:\n%s" % (args, got, expected_text))


def day_period(row):
    """YYYY-MM-DD of a day of the calendar, YYYY-MM of a month, empty for other texts."""
    month, year, day = row["month"], row["year"], row.get("day") or ""
    if month not in MONTHS or not re.fullmatch(r"\d{4}", year):
        return ""
    number = MONTHS.index(month) + 1
    if not day:
        return "%s-%02d" % (year, number)
    if not re.fullmatch(r"\d\d", day):
        return ""
    try:
        datetime.date(int(year), number, int(day))
    except ValueError:
        return ""
    return "%s-%02d-%s" % (year, number, day)


def check_svg(zevranto, directory, args):
    svg = os.path.join(directory, "chart.svg")
    with open(svg, "wb") as out:
        out.write(run(zevranto, directory, args + ["--format=svg"]))
    subprocess.run(["xmllint", "--noout", svg], check=True)
    subprocess.run(["rsvg-convert", "-o", os.path.join(directory, "chart.png"), svg], check=True)


SVG = "{http://www.w3.org/2000/svg}"


def write_dialer_dir(directory, lines):
    with open(os.path.join(directory, "isdn.cfg"), "w") as cfg:
        cfg.write("LogFile: isdn.log\r\n")
    with open(os.path.join(directory, "isdn.log"), "w") as log:
        log.write("".join(line + "\r\n" for line in lines))


def svg_of(zevranto, directory, args):
    return ElementTree.fromstring(run(zevranto, directory, args + ["--format=svg"]))


def check_svg_geometry(zevranto):
    """Bars within the plot whatever their number, heights from the exact bytes, year labels
    that do not run into each other, the range in the title, a word where nothing is drawn."""
    months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
    with tempfile.TemporaryDirectory() as directory:
        write_dialer_dir(directory, ["Sun, %s 10 10:00:00 %d DISC=0 RX=%d" % (months[i % 12], 1900 + i // 12, 1 + i)
                                     for i in range(1080)])
        root = svg_of(zevranto, directory, [])
        bars = [r for r in root.iter(SVG + "rect") if r.find(SVG + "title") is not None]
        check(len(bars) == 1080, "1080 bars, not %d" % len(bars))
        for bar in bars:
            x, width = float(bar.get("x")), float(bar.get("width"))
            check(90 <= x and x + width <= 940, "a bar beyond the plot: x=%s width=%s" % (x, width))
        years = sorted(float(t.get("x")) for t in root.iter(SVG + "text") if re.fullmatch(r"\d{4}", t.text or ""))
        check(years, "no year label at all")
        check(all(b - a >= 30 for a, b in zip(years, years[1:])), "year labels overlap: %s" % years[:10])

        write_dialer_dir(directory, ["Sun, Jan 10 10:00:00 2003 DISC=0 RX=419430",
                                     "Sun, Feb 10 10:00:00 2003 DISC=0 RX=1048576"])
        root = svg_of(zevranto, directory, ["--from=2003-01", "--to=2003-02"])
        bars = [r for r in root.iter(SVG + "rect") if r.find(SVG + "title") is not None]
        heights = [float(b.get("height")) for b in bars]
        check(abs(heights[0] / heights[1] - 0.4) < 0.01, "a 0.4 MB bar is 0.4 of a 1 MB bar: %s" % heights)
        check(bars[0].find(SVG + "title").text == "Jan 2003: 0 MByte", "the label stays whole MByte")
        title = next(root.iter(SVG + "text")).text
        check(title.endswith(", 2003-01 to 2003-02"), "the range in the title: %s" % title)

        # A bar per day within the plot, the month and year under its days, apart.
        write_dialer_dir(directory, ["Sun, %s %02d 10:00:00 %d DISC=0 RX=%d" % (months[i // 28 % 12], 1 + i % 28,
                                                                              2000 + i // 336, 1 + i)
                                     for i in range(700)])
        root = svg_of(zevranto, directory, ["--daily"])
        bars = [r for r in root.iter(SVG + "rect") if r.find(SVG + "title") is not None]
        check(len(bars) == 700, "700 bars by day, not %d" % len(bars))
        check(bars[0].find(SVG + "title").text == "01 Jan 2000: 0 MByte", "a day's title: %s" %
              bars[0].find(SVG + "title").text)
        groups = sorted(float(t.get("x")) for t in root.iter(SVG + "text")
                        if re.fullmatch(r"[A-Z][a-z]{2} \d{4}", t.text or ""))
        check(groups, "no month label at all")
        check(all(b - a >= 50 for a, b in zip(groups, groups[1:])), "month labels overlap: %s" % groups[:10])
        check(next(root.iter(SVG + "text")).text.startswith("MByte per day"), "the title by day")

        root = svg_of(zevranto, directory, ["--from=2030-01"])
        texts = [t.text for t in root.iter(SVG + "text")]
        check(any("nothing to draw" in (t or "") for t in texts), "an empty chart says so: %s" % texts)


def main(zevranto):
    rng = random.Random(20030629)
    with tempfile.TemporaryDirectory() as directory:
        make_log(directory, rng)
        for args in ([], ["--from=2002-03", "--to=2003-06"], ["--to=2002-12"], ["uni hamburg"],
                     ["--per-connection"], ["--per-connection", "--from=2002-01", "--to=2002-12"],
                     ["--per-connection", "t-online"], ["--daily"], ["--daily", "--from=2002-03", "--to=2003-06"],
                     ["-d", "uni hamburg"]):
            compare(zevranto, directory, args)
        with open(os.path.join(directory, "plan"), "w") as plan:
            plan.write("currency = EUR\ncall-price = 0.0995\nunit-price = 0.0149\nmonthly-fee = 4.9999\n"
                       "zone = Mon-Fri 08:00-18:00 90 0.0601\nincluded-mbyte = 3\nmbyte-price = 0.125\n")
        for args in (["--tariff=plan"], ["--tariff=plan", "--from=2002-03"], ["--tariff=plan", "--per-connection"],
                     ["--tariff=plan", "--daily"]):
            compare(zevranto, directory, args)
        for args in ([], ["uni hamburg"], ["--per-connection"], ["--from=2030-01"], ["--daily"],
                     ["--daily", "--from=2030-01"]):
            check_svg(zevranto, directory, args)
    with tempfile.TemporaryDirectory() as directory:
        # Control and Latin-1 bytes in the month and year texts, and in the connection name.
        with open(os.path.join(directory, "isdn.cfg"), "w") as cfg:
            cfg.write("LogFile: isdn.log\r\n")
        with open(os.path.join(directory, "isdn.log"), "wb") as log:
            log.write(b'Sun, \x01\xe4< 10 10:00:00 2&\x7f\x1b CN="<M\xfcn&>" DISC=0 RX=3000000\r\n'
                      b'Sun, J\x00n 10 10:00:00 \xff003 CN="<M\xfcn&>" DISC=0 RX=-2000000\r\n')
        check_svg(zevranto, directory, [])
        check_svg(zevranto, directory, ['<m\xfcn&>'])
        check_svg(zevranto, directory, ["--per-connection"])
        check_svg(zevranto, directory, ["--daily"])
    check_svg_geometry(zevranto)
    print("CSV and JSON agree with the table; every SVG is well-formed and renders")


if __name__ == "__main__":
    main(sys.argv[1:])
