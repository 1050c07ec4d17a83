#!/usr/bin/env python3
"""What the bash completion offers, asked of a real interactive bash: it splits the line
into words at "=" and the other word breaks as it does for a user at a terminal, and the
completion must put them together again.

Usage: completion_check.py COMPLETION-FILE
"""
import os
import pty
import select
import sys
import tempfile
import time

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"

# The line typed before the Tab, and what the completion must offer.
CASES = [
    ("zevranto --fo", ["--format="]),
    ("zevranto --per", ["--per-connection"]),
    ("zevranto --da", ["--daily"]),
    ("zevranto -", ["-h", "--help", "-V", "--version", "-C", "--directory=", "--format=", "--from=", "--to=",
                    "--per-connection", "-d", "--daily", "-j", "--jobs=", "--tariff=", "--check", "--"]),
    ("zevranto --format s", ["svg"]),
    ("zevranto --format=", ["table", "csv", "json", "svg"]),
    ("zevranto --format=c", ["csv"]),
    ("zevranto --format=j", ["json"]),
    ("zevranto --from 20", ["%(year)s", "%(month)s"]),
    ("zevranto --to=20", ["%(year)s", "%(month)s"]),
    ("zevranto --from=%(month)s", ["%(month)s"]),
    ("zevranto --to 19", []),
    ("zevranto --jo", ["--jobs="]),
    ("zevranto --jobs=", []),
    ("zevranto --directory=%(dir)s/su", ["%(dir)s/sub"]),
    ("zevranto --ta", ["--tariff="]),
    ("zevranto --tariff=%(dir)s/pl", ["%(dir)s/plan.conf"]),
    ("zevranto --tariff %(dir)s/pl", ["%(dir)s/plan.conf"]),
    ("zevranto --ch", ["--check"]),
    ("zevranto --check=", ["%(month)s"]),
    ("zevranto --check 20", []),
    ("zevranto -C %(dir)s/su", ["%(dir)s/sub"]),
]


def offers(completion, lines, directory):
    """COMPREPLY after a Tab at the end of each line, from one interactive bash."""
    report = os.path.join(directory, "offers")
    if os.path.exists(report):
        os.remove(report)
    pid, fd = pty.fork()
    if pid == 0:
        env = {"PATH": "/usr/bin:/bin", "TERM": "dumb", "HOME": directory, "PS1": "$ "}
        os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], env)

    def drain(seconds):
        end = time.time() + seconds
        while time.time() < end:
            ready, _, _ = select.select([fd], [], [], 0.05)
            if ready:
                try:
                    os.read(fd, 65536)
                except OSError:
                    return

    def typed(text, seconds=0.2):
        os.write(fd, text.encode())
        drain(seconds)

    typed("source %s; source %s\n" % (BASH_COMPLETION, completion), 1.0)
    # Each Tab appends one line: the offers, NUL apart.
    typed("_probe() { _zevranto \"$@\"; printf '%%s\\0' \"${COMPREPLY[@]}\" >> %s; echo >> %s; }; "
          "complete -F _probe zevranto\n" % (report, report), 0.3)
    for line in lines:
        typed(line + "\t", 0.1)
        typed("\x15", 0.05)  # Ctrl-U: an empty line for the next
    typed("exit\n", 0.3)
    os.waitpid(pid, 0)
    with open(report, "rb") as file:
        return [[w.decode() for w in row.split(b"\0") if w] for row in file.read().split(b"\n")[:-1]]


def main(completion):
    if not os.path.exists(BASH_COMPLETION):
        print("%s is missing (tests/setup installs the bash-completion package)" % BASH_COMPLETION)
        return 1
    with tempfile.TemporaryDirectory() as directory:
        os.mkdir(os.path.join(directory, "sub"))
        open(os.path.join(directory, "plan.conf"), "w").close()
        # The year and month of the clock, read again should the run cross a month's end.
        for _ in range(2):
            names = {"dir": directory, "year": time.strftime("%Y"), "month": time.strftime("%Y-%m")}
            lines = [line % names for line, _ in CASES]
            got = offers(os.path.abspath(completion), lines, directory)
            if names["month"] == time.strftime("%Y-%m"):
                break
        failed = 0
        if len(got) != len(lines):
            print("bash asked %d times for %d lines" % (len(got), len(lines)))
            return 1
        for (line, expected), offered in zip(CASES, got):
            expected = [word % names for word in expected]
            if offered != expected:
                print("'%s<TAB>' offers %s, not %s" % (line % names, offered, expected))
                failed = 1
    if not failed:
        print("every line gets its offers")
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
