#!/usr/bin/python3
"""Drives Chromvis as a screen reader's user would, for scripts/listen_with_orca.sh; writes a
"### step" line into the spoken file before each step, so that what Orca says can be told apart."""
import os
import subprocess
import sys
import time

import pyatspi

program = sys.argv[1]


def mark(step):
    with open(os.environ["CHROMVIS_SPOKEN"], "a", encoding="latin1") as spoken:
        spoken.write("### " + step + "\n")


def key(name, times=1, pause=1.2):
    for _ in range(times):
        subprocess.run(["xdotool", "key", name])
        time.sleep(pause)


def window(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Chromvis":
            for i in range(app.childCount):
                if app.getChildAtIndex(i).name == name:
                    return app.getChildAtIndex(i)
    return None


def find(root, name, role):
    stack = [root]
    while stack:
        node = stack.pop()
        if node.name == name and node.getRoleName() == role:
            return node
        stack.extend(node.getChildAtIndex(k) for k in range(node.childCount))
    raise SystemExit("no {} {!r}".format(role, name))


def focus(node):
    node.queryComponent().grabFocus()
    time.sleep(1.5)


def press(node, pause=4):
    node.queryAction().doAction(0)
    time.sleep(pause)


mark("start")
app = subprocess.Popen([program])
time.sleep(6)
main = window("Chromvis")
mark("main window: Tab through it")
key("Tab", 9)
mark("Rotwert: 255")
focus(find(main, "Rotwert", "text"))
key("ctrl+a")
subprocess.run(["xdotool", "type", "--delay", "300", "255"])
mark("HTML-Code: space, then where am I (KP_Enter)")
focus(find(main, "HTML-Code", "push button"))
key("space", pause=2.5)
key("KP_Enter", pause=2.5)
mark("HTML - Code: #33cc99, RGB-Wert: space, where am I")
focus(find(main, "HTML - Code:", "text"))
key("ctrl+a")
subprocess.run(["xdotool", "type", "--delay", "300", "#33cc99"])
focus(find(main, "RGB-Wert", "push button"))
key("space", pause=2.5)
key("KP_Enter", pause=2.5)
mark("press Farbe wählen")
press(find(main, "Farbe wählen", "push button"))
mark("palette: Tab")
key("Tab", 3)
mark("pick cell 107 (row 17, column 5)")
press(find(window("Farbe auswählen"), "Farbpalette", "panel").getChildAtIndex(107))
mark("press Info")
press(find(main, "Info", "push button"), pause=5)
mark("About: Tab")
key("Tab", 3)
mark("Escape")
key("Escape", pause=3)
mark("press Hilfe, Down three times, Escape")
press(find(main, "Hilfe", "push button"), pause=3)
key("Down", 3)
key("Escape", pause=2)
mark("end")
app.terminate()
app.wait(5)
