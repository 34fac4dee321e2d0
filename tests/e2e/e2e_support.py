"""What the Python end-to-end tests share: the program under test and the viewers it starts,
its windows on the X server and in the accessibility tree, and how a test fails."""
import os
import re
import subprocess
import sys
import tempfile

import pyatspi


_programs = []  # every Program started, for what they wrote on standard error


def fail(message, *details):
    """Ends the test as failed with `message`, and any `details` on lines of their own, then what
    the programs under test wrote on standard error."""
    print("FAIL: " + message, file=sys.stderr)
    for detail in details:
        print(detail, file=sys.stderr)
    for program in _programs:
        written = program.standard_error()
        if written:
            print("the program's standard error:\n" + written, file=sys.stderr, end="")
    sys.exit(1)


def sanitizer_report(executable, pid):
    """The sanitizers' report file of process `pid` of `executable` in a sanitized run
    (ASAN_OPTIONS' log_path, with the executable's name and the pid after it), or None."""
    options = dict(option.partition("=")[::2] for option in os.environ.get("ASAN_OPTIONS", "").split(":"))
    if not options.get("log_path"):
        return None
    path = "{}.{}.{}".format(options["log_path"], os.path.basename(executable), pid)
    return path if os.path.exists(path) else None


class Program:
    """The program, started for a `with` block; at the block's end it is ended if it still runs,
    and so are the help viewers whose windows the test put into `viewer_windows`: only those,
    since other viewers on the machine are not the test's to end."""

    def __init__(self, path):
        self.path = path
        self._stderr = tempfile.TemporaryFile()
        self.process = subprocess.Popen([path], stdout=subprocess.DEVNULL, stderr=self._stderr)
        self.viewer_windows = []
        _programs.append(self)

    def ended_well(self):
        """Whether the program, once ended, ended with status 0. In a sanitized run LeakSanitizer
        ends it with status 1 for the known leak of Qt's accessibility bridge (a key whose window
        closed before its release was answered, tests/chaos/README.md); that counts as status 0
        when the program's report holds that leak alone, as scripts/test.sh judges it."""
        if self.process.returncode == 0:
            return True
        checker = os.environ.get("CHROMVIS_KNOWN_LEAK_CHECK", "")
        report = sanitizer_report(self.path, self.process.pid) if self.process.returncode == 1 else None
        if not report or not os.access(checker, os.X_OK):
            return False
        if subprocess.run([checker, "--known-leak-only", report]).returncode != 0:
            return False
        print("status 1 for the known leak of Qt's accessibility bridge only: " + report)
        return True

    def standard_error(self):
        """What the program has written on standard error so far."""
        self._stderr.seek(0)
        return self._stderr.read().decode("utf-8", "replace")

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(5)
        for window in self.viewer_windows:
            pid = subprocess.run(["xdotool", "getwindowpid", window], capture_output=True, text=True).stdout.strip()
            if pid.isdigit():
                subprocess.run(["kill", pid])
        return False


def window_ids(name):
    """The X windows on screen with exactly this title."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + re.escape(name) + "$"],
                           capture_output=True, text=True)
    return found.stdout.split()


def x_window(name):
    """The first X window on screen with exactly this title, or None."""
    found = window_ids(name)
    return found[0] if found else None


def application():
    """The program in the accessibility tree, or None before it has registered."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Chromvis":
            return app
    return None


def descendants(root):
    """`root` and everything below it in the accessibility tree."""
    stack = [root]
    while stack:
        node = stack.pop()
        yield node
        stack.extend(c for c in (node.getChildAtIndex(k) for k in range(node.childCount)) if c is not None)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)
