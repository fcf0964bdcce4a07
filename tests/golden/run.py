#!/usr/bin/env python3
"""Golden-file cases of the command line.

    run.py --orvek PATH/orvek CASE_OR_FOLDER...

A case file NAME.test holds, in this order:

    # comment lines: what the case shows
    requires: SHELL     skip the case unless SHELL exits 0
    setup: SHELL        run before the command; must exit 0
    unchanged: FILE...  bytes (or absence) of these files are the same after
                        the command as before it
    check: SHELL        run after the command; must exit 0 (the command's
                        standard output is in the file $STDOUT)
    $ COMMAND           the command under test: one line of bash
    >                   its standard output, up to the next marker
    >2                  its standard error (">2 ignored": not compared)
    >= N                its exit status

An expected output ending in the line "\\ No newline at end" lacks the last
line end. Each case runs in a fresh folder holding the demo made by the
orvek_make_demo beside the binary, with ORVEK_TODAY=2026-12-22 and the
binary's folder first on PATH, HOME the case's folder (so ORVEK's settings
file is $HOME/.config/orvek/config, none unless a setup writes it). The
shell has pipefail set and these helpers:

    visible [FILE...]          the bytes with control characters other than
                               tab and line feed shown as ^X (CR ^M, form
                               feed ^L, DEL ^?)
    replace_bytes FILE OLD NEW replace the one occurrence of OLD by NEW (both
                               with Python's byte escapes: \\r \\n \\x82)
    unprivileged CMD...        run CMD as the user nobody when running as
                               root (who may read anything), else as is

With ORVEK_GOLDEN_UPDATE=1 the outputs are written into the case files
instead of compared; read what changed before keeping it. Exit status: 0
every case passed, 1 some failed (each named, with a unified diff), 77
every case was skipped.
"""

import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

TODAY = "2026-12-22"
NO_NEWLINE = b"\\ No newline at end"
EXIT_SKIP = 77

PRELUDE = r"""
set -o pipefail
visible() {
    python3 -c '
import sys
data = b"".join(open(f, "rb").read() for f in sys.argv[1:]) if len(sys.argv) > 1 else sys.stdin.buffer.read()
out = bytearray()
for b in data:
    if b == 127:
        out += b"^?"
    elif b < 32 and b not in (9, 10):
        out += bytes([94, b + 64])
    else:
        out.append(b)
sys.stdout.buffer.write(bytes(out))
' "$@"
}
replace_bytes() {
    python3 -c '
import codecs, sys
path, old, new = sys.argv[1], *(codecs.escape_decode(a.encode("latin-1"))[0] for a in sys.argv[2:4])
data = open(path, "rb").read()
if data.count(old) != 1:
    sys.exit("replace_bytes: %r occurs %d times in %s" % (old, data.count(old), path))
open(path, "wb").write(data.replace(old, new))
' "$@"
}
unprivileged() {
    if [ "$(id -u)" = 0 ]; then
        setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
    else
        "$@"
    fi
}
"""


class CaseError(Exception):
    pass


class Case:
    def __init__(self, path):
        self.path = path
        self.name = os.path.splitext(os.path.basename(path))[0]
        self.requires, self.setup, self.unchanged, self.checks = [], [], [], []
        self.command = None
        self.head = b""  # everything up to and including the command line
        self.stdout = b""
        self.stderr = None  # None: ignored
        self.status = 0
        self._parse()

    def _parse(self):
        with open(self.path, "rb") as f:
            data = f.read()
        lines = data.split(b"\n")
        if lines and lines[-1] == b"":
            lines.pop()
        i = 0
        directives = {
            b"requires:": self.requires,
            b"setup:": self.setup,
            b"unchanged:": self.unchanged,
            b"check:": self.checks,
        }
        while i < len(lines) and not lines[i].startswith(b"$ "):
            line = lines[i]
            i += 1
            if line.startswith(b"#") or not line.strip():
                continue
            for key, into in directives.items():
                if line.startswith(key):
                    value = line[len(key):].strip().decode()
                    into.extend(value.split() if key == b"unchanged:" else [value])
                    break
            else:
                raise CaseError("line %d: not a directive: %r" % (i, line))
        if i == len(lines):
            raise CaseError("no '$ COMMAND' line")
        self.command = lines[i][2:].decode()
        self.head = b"\n".join(lines[: i + 1]) + b"\n"
        i += 1
        if i >= len(lines) or lines[i] != b">":
            raise CaseError("the command is not followed by a '>' line")
        i += 1
        out = []
        while i < len(lines) and not lines[i].startswith(b">2"):
            out.append(lines[i])
            i += 1
        if i == len(lines):
            raise CaseError("no '>2' line")
        if lines[i] == b">2 ignored":
            self.stderr = None
        elif lines[i] == b">2":
            self.stderr = b""
        else:
            raise CaseError("bad standard error line: %r" % lines[i])
        i += 1
        err = []
        while i < len(lines) and not re.fullmatch(rb">= -?\d+", lines[i]):
            err.append(lines[i])
            i += 1
        if i == len(lines):
            raise CaseError("no '>= N' line")
        self.status = int(lines[i][3:])
        if i + 1 != len(lines):
            raise CaseError("lines after the exit status")
        self.stdout = join_block(out)
        if self.stderr is not None:
            self.stderr = join_block(err)
        elif err:
            raise CaseError("'>2 ignored' with lines after it")

    def write(self, stdout, stderr, status):
        for text in (stdout, stderr or b""):
            for line in text.split(b"\n"):
                if line.startswith(b">2") or re.fullmatch(rb">= -?\d+", line):
                    raise CaseError("the output holds a marker line: %r" % line)
        body = self.head + b">\n" + block_text(stdout)
        if self.stderr is None:
            body += b">2 ignored\n"
        else:
            body += b">2\n" + block_text(stderr)
        body += b">= %d\n" % status
        with open(self.path, "wb") as f:
            f.write(body)


def join_block(lines):
    if lines and lines[-1] == NO_NEWLINE:
        return b"\n".join(lines[:-1])
    return b"".join(line + b"\n" for line in lines)


def block_text(data):
    if data == b"" or data.endswith(b"\n"):
        return data
    return data + b"\n" + NO_NEWLINE + b"\n"


def environment(bin_dir, folder):
    # ORVEK's settings file is then the case's own, under its HOME.
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("ORVEK_") and k not in ("NO_COLOR", "XDG_CONFIG_HOME")}
    env["ORVEK_TODAY"] = TODAY
    env["PATH"] = bin_dir + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    env["HOME"] = folder
    env["TMPDIR"] = os.path.join(folder, "tmp")
    env["LC_ALL"] = "C.UTF-8"
    return env


def shell(script, cwd, env, timeout=120):
    return subprocess.run(["bash", "-c", PRELUDE + script], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=timeout)


def snapshot(work, names):
    files = {}
    for name in names:
        path = os.path.join(work, name)
        try:
            with open(path, "rb") as f:
                files[name] = f.read()
        except FileNotFoundError:
            files[name] = None
    return files


def show(data):
    return data.decode("utf-8", "backslashreplace")


def diff(label, expected, actual):
    lines = list(difflib.unified_diff(show(expected).splitlines(True), show(actual).splitlines(True),
                                      "expected " + label, "actual " + label))
    text = "".join(line if line.endswith("\n") else line + "\n\\ No newline at end\n" for line in lines)
    if show(expected).rstrip() == show(actual).rstrip():
        text += "(they differ in blanks or line ends: expected %r, actual %r)\n" % (expected[-40:], actual[-40:])
    return text


def run_case(case, orvek, update):
    """Returns (outcome, report): outcome is "pass", "fail" or "skip"."""
    bin_dir = os.path.dirname(os.path.abspath(orvek))
    folder = tempfile.mkdtemp(prefix="orvek-golden-")
    try:
        os.chmod(folder, 0o755)  # the user nobody must reach the demo
        os.mkdir(os.path.join(folder, "tmp"))
        work = os.path.join(folder, "demo")
        env = environment(bin_dir, folder)
        env["STDOUT"] = os.path.join(folder, "stdout")
        made = subprocess.run([os.path.join(bin_dir, "orvek_make_demo"), work], env=env,
                              capture_output=True)
        if made.returncode != 0:
            return "fail", "cannot make the demo: " + show(made.stderr)
        for script in case.requires:
            if shell(script, work, env).returncode != 0:
                return "skip", "requires: " + script
        for script in case.setup:
            done = shell(script, work, env)
            if done.returncode != 0:
                return "fail", "setup failed (exit %d): %s\n%s" % (done.returncode, script,
                                                                  show(done.stdout + done.stderr))
        before = snapshot(work, case.unchanged)
        ran = shell(case.command, work, env)
        with open(env["STDOUT"], "wb") as f:
            f.write(ran.stdout)
        problems = []
        after = snapshot(work, case.unchanged)
        for name in case.unchanged:
            if before[name] != after[name]:
                what = "was created" if before[name] is None else "was removed" if after[name] is None else \
                    "changed"
                problems.append("%s %s\n" % (name, what))
        for script in case.checks:
            done = shell(script, work, env)
            if done.returncode != 0:
                problems.append("check failed (exit %d): %s\n%s" % (done.returncode, script,
                                                                   show(done.stdout + done.stderr)))
        if update:
            case.write(ran.stdout, ran.stderr, ran.returncode)
        else:
            if ran.stdout != case.stdout:
                problems.append(diff("stdout", case.stdout, ran.stdout))
            if case.stderr is not None and ran.stderr != case.stderr:
                problems.append(diff("stderr", case.stderr, ran.stderr))
            if ran.returncode != case.status:
                problems.append("exit status %d, expected %d\n" % (ran.returncode, case.status))
                if case.stderr is None and ran.stderr:
                    problems.append("its standard error:\n" + show(ran.stderr))
        return ("fail" if problems else "pass"), "".join(problems)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main(argv):
    if len(argv) < 3 or argv[0] != "--orvek":
        sys.stderr.write("usage: run.py --orvek PATH/orvek CASE_OR_FOLDER...\n")
        return 2
    orvek, targets = argv[1], argv[2:]
    update = os.environ.get("ORVEK_GOLDEN_UPDATE") == "1"
    paths = []
    for target in targets:
        if os.path.isdir(target):
            paths += sorted(os.path.join(target, n) for n in os.listdir(target) if n.endswith(".test"))
        else:
            paths.append(target)
    counts = {"pass": 0, "fail": 0, "skip": 0}
    for path in paths:
        label = os.path.relpath(path)
        try:
            outcome, report = run_case(Case(path), orvek, update)
        except (CaseError, UnicodeDecodeError) as e:
            outcome, report = "fail", "bad case file: %s\n" % e
        except subprocess.TimeoutExpired as e:
            outcome, report = "fail", "timed out: %s\n" % e.cmd[-1][len(PRELUDE):]
        counts[outcome] += 1
        word = {"pass": "updated" if update else "ok", "fail": "FAIL", "skip": "SKIP"}[outcome]
        print("%s %s" % (word, label))
        if report:
            print(report.rstrip("\n"))
    print("%d passed, %d failed, %d skipped" % (counts["pass"], counts["fail"], counts["skip"]))
    if counts["fail"]:
        return 1
    return EXIT_SKIP if counts["skip"] and not counts["pass"] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
