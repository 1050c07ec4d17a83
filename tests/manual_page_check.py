#!/usr/bin/env python3
"""The manual page's examples against the program, read from the page as groff renders it:
the JSON of --check must parse and have the members the program writes, and the commands
of the example that reports one year (a spreadsheet and a chart of it), run on a copy of the
sample directory, must each give that year and no other.

Usage: manual_page_check.py GROFF MANUAL_PAGE SAMPLE_DIR [EMULATOR...] ZEVRANTO
"""
import csv
import io
import json
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from xml.etree import ElementTree

SVG = "{http://www.w3.org/2000/svg}"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def render(groff, page):
    # A wide line keeps every example on one line; -P-cbou writes plain text without
    # overstriking or escape sequences.
    result = subprocess.run([groff, "-mandoc", "-Tutf8", "-rLL=200n", "-P-cbou", page],
                            capture_output=True, text=True, check=True)
    return result.stdout


def paragraph_after(text, opening):
    """The lines that follow the line holding `opening`, up to the next blank line after them."""
    lines = text.splitlines()
    start = next(i for i, line in enumerate(lines) if opening in line) + 1
    while start < len(lines) and not lines[start].strip():
        start += 1
    end = start
    while end < len(lines) and lines[end].strip():
        end += 1
    return [line.strip() for line in lines[start:end]]


def run(zevranto, directory, command):
    """Runs an example's command line (zevranto's options, then '> FILE') in directory, which
    also stands for the page's /opt/tarvik."""
    words = [directory if word == "/opt/tarvik" else word for word in shlex.split(command)]
    check(words[0] == "zevranto", "an example that is not a zevranto command: %s" % command)
    if ">" in words:
        words = words[:words.index(">")]
    result = subprocess.run(zevranto + words[1:], cwd=directory, capture_output=True)
    check(result.returncode == 0 and not result.stderr,
          "%s: status %d, %r" % (command, result.returncode, result.stderr))
    return result.stdout.decode("utf-8")


def check_json_example(page, zevranto, sample):
    example = "".join(paragraph_after(page, "one object (here on two lines)"))
    try:
        shown = json.loads(example)
    except ValueError as error:
        check(False, "the --check JSON example is no JSON (%s): %s" % (error, example))
        return
    printed = json.loads(run(zevranto, sample, "zevranto --tariff=plan.conf --check=2003-05 --format=json"))
    check(list(shown) == list(printed), "the example's members %s, the program's %s" % (list(shown), list(printed)))
    for check_shown in shown.get("checks", []):
        check(list(check_shown) == list(printed["checks"][0]),
              "an example check's members %s, the program's %s" % (list(check_shown), list(printed["checks"][0])))


def check_year_example(page, zevranto, sample):
    caption = "The traffic of 2003"
    commands = paragraph_after(page, caption)
    check(len(commands) == 2, "%s: two commands, a spreadsheet and a chart: %s" % (caption, commands))
    for command in commands:
        output = run(zevranto, sample, command)
        if "--format=csv" in command:
            years = {row["year"] for row in csv.DictReader(io.StringIO(output))}
        elif "--format=svg" in command:
            titles = [t.text for t in ElementTree.fromstring(output).iter(SVG + "title")]
            years = {re.search(r"\d{4}", t).group() for t in titles}
        else:
            check(False, "%s: neither CSV nor SVG: %s" % (caption, command))
            continue
        check(years == {"2003"}, "%s: %s gives the years %s" % (caption, command, sorted(years)))


def main(groff, page, sample, *zevranto):
    text = render(groff, page)
    with tempfile.TemporaryDirectory() as directory:
        shutil.copytree(sample, directory, dirs_exist_ok=True)
        check_json_example(text, list(zevranto), directory)
        check_year_example(text, list(zevranto), directory)
    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print("the manual page's examples are what the program prints")


if __name__ == "__main__":
    main(*sys.argv[1:])
