#!/usr/bin/python3
"""Opens the help popup of "Rotwert" again and again while Orca runs, for
scripts/listen_to_popups_with_orca.sh: with the mouse, and with Orca's flat review and its right
click (KP_Multiply). After each opening it waits, reads what Orca said, presses KP_Up (Orca reads
the current line and keeps the key), then Escape (a key for the program), and checks the popup's
window each time. A round in which Orca's own click misses the label (its debug log then says
"Pointer didn't move") shows no popup and is counted as not shown; the other counts are of the
rounds that showed it. The program's standard error goes to program-stderr.txt beside the
spoken file: "keyEventError" there is Qt's bridge giving up on Orca's answer for a key (after
100 ms) and handing the key to the program all the same."""
import os
import re
import subprocess
import sys
import time

program = sys.argv[1]
spoken_file = os.environ["CHROMVIS_SPOKEN"]
rounds = int(os.environ["CHROMVIS_ROUNDS"])
# What the popup of "Rotwert" says first (resources/chromvis.hlp, popup 7).
POPUP_TEXT = "Rotwert: der Rotanteil der Farbe"


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], capture_output=True, text=True).stdout.strip()


def key(name, pause=1.5):
    xdotool("key", name)
    time.sleep(pause)


def heard():
    """Everything Orca has said so far; the generic speech module writes Latin-1."""
    with open(spoken_file, encoding="latin1") as f:
        return f.read()


def mark(step):
    with open(spoken_file, "a", encoding="latin1") as f:
        f.write("### " + step + "\n")


def popup_shows():
    return bool(xdotool("search", "--onlyvisible", "--name", "^Rotwert$"))


errors = os.path.join(os.path.dirname(spoken_file), "program-stderr.txt")
app = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=open(errors, "w"))
results = {}
try:
    time.sleep(5)
    main = xdotool("search", "--onlyvisible", "--name", "^Chromvis$").split()[0]
    info = subprocess.run(["xwininfo", "-id", main], capture_output=True, text=True).stdout
    left = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
    top = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
    for how in ("mouse", "orca"):
        counts = results.setdefault(how, {"shown": 0, "read": 0, "kept on KP_Up": 0, "closed on Escape": 0})
        for i in range(rounds):
            mark("{} {}: open the popup of Rotwert".format(how, i + 1))
            before = len(heard())
            if how == "mouse":
                xdotool("mousemove", "--sync", str(left + 1447 // 15), str(top + 1927 // 15 + i % 2))
                xdotool("click", "3")
                time.sleep(3)
            else:
                # The focus into the green box and back into the red one, so that flat review
                # starts there again; then one line down and the word there.
                for x in (2400, 1400):
                    xdotool("mousemove", "--sync", str(left + x // 15), str(top + 1600 // 15 + i % 2))
                    xdotool("click", "1")
                    time.sleep(1.5)
                for name in ("KP_Up", "KP_Page_Up", "KP_Begin"):
                    key(name)
                key("KP_Multiply", pause=3)
            if not popup_shows():
                mark("no popup")
                key("Escape")
                continue
            counts["shown"] += 1
            counts["read"] += POPUP_TEXT in heard()[before:]
            mark("KP_Up")
            key("KP_Up", pause=2.5)
            counts["kept on KP_Up"] += popup_shows()
            mark("Escape")
            key("Escape", pause=2)
            counts["closed on Escape"] += not popup_shows()
finally:
    app.terminate()
    app.wait(5)

print(heard())
held = True
for how, counts in results.items():
    shown = counts.pop("shown")
    held = held and shown > 0 and all(n == shown for n in counts.values())
    print("{:6} shown {}/{}; of those {}".format(
        how, shown, rounds, "  ".join("{} {}/{}".format(what, n, shown) for what, n in counts.items())))
with open(errors, encoding="utf-8", errors="replace") as f:
    print("keys Qt handed on without Orca's answer:", f.read().count("keyEventError"))
sys.exit(0 if held else 1)
