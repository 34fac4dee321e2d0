#!/usr/bin/python3
"""A user presses F1 and gets the help viewer on its contents page, which the desktop shows as
part of Chromvis; a right click on "Rotwert" brings its popup, a window of the program itself at
the mouse, which a screen reader finds as a tool tip; then the user opens "Info" and reads this
computer's operating system and memory there, through the accessibility tree."""
import os
import re
import subprocess
import sys
import time

import pyatspi

from e2e_support import Program, application, descendants, fail, showing, window_ids


def wait_for_window(name, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        ids = window_ids(name)
        if ids:
            return ids[0]
        time.sleep(0.05)
    fail("no window named " + name)


def click_twips(window, x, y, button=1):
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True).stdout
    origin = dict(line.split("=") for line in geometry.split())
    subprocess.run(["xdotool", "mousemove", "--sync", str(int(origin["X"]) + x // 15), str(int(origin["Y"]) + y // 15)])
    time.sleep(0.1)
    subprocess.run(["xdotool", "click", str(button)])


def labels_of(window_title):
    """The names of all labels in the application window with this title."""
    chromvis = application()
    if chromvis is None:
        return None
    for i in range(chromvis.childCount):
        window = chromvis.getChildAtIndex(i)
        if window.name == window_title:
            return [node.name for node in descendants(window) if node.getRoleName() == "label"]
    return None


def window_property(window, name):
    return subprocess.run(["xprop", "-id", window, name], capture_output=True, text=True).stdout.strip()


def help_popups():
    """Each help popup a screen reader finds showing: a tool tip with its name, its parent's
    role, its text and whether that text has the focus."""
    found = []
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for node in descendants(app):
            if node.getRole() != pyatspi.ROLE_TOOL_TIP or not showing(node):
                continue
            texts, focused = [], False
            for child in descendants(node):
                try:
                    text = child.queryText()
                    texts.append(text.getText(0, text.characterCount))
                    focused = focused or child.getState().contains(pyatspi.STATE_FOCUSED)
                except NotImplementedError:
                    pass
            found.append({"name": node.name, "parent": node.parent.getRoleName(), "text": " ".join(texts),
                          "focused": focused})
    return found


def check_one_application(main, help_window):
    """The help window carries the program's window class and an icon, so a task bar groups it."""
    main_class = window_property(main, "WM_CLASS").split("=", 1)[-1].split(",")[-1].strip()
    help_class = window_property(help_window, "WM_CLASS").split("=", 1)[-1].split(",")[-1].strip()
    if main_class != '"Chromvis"' or help_class != main_class:
        fail("window classes: main {}, help {}".format(main_class, help_class))
    if "Icon (" not in window_property(help_window, "_NET_WM_ICON"):
        fail("the help window has no _NET_WM_ICON")
    runtime = os.environ["XDG_RUNTIME_DIR"]
    socket = "chromvis-help-xcb:" + os.environ["DISPLAY"]  # one viewer per display
    if not os.path.exists(os.path.join(runtime, socket)):
        fail("no viewer socket {} in the runtime directory {}: {}".format(socket, runtime, os.listdir(runtime)))
    stray = [name for name in os.listdir("/tmp") if name.startswith("chromvis-help")]
    if stray:
        fail("help sockets directly in /tmp: {}".format(stray))
    with open("/proc/{}/maps".format(app.pid)) as maps:
        if "libQt6Network" in maps.read():
            fail("the program has loaded Qt Network")


def mapped_windows_of(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), ""],
                           capture_output=True, text=True)
    return set(found.stdout.split())


def origin(window):
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    x = re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1)
    y = re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1)
    return int(x), int(y)


def check_popup_is_the_programs_and_heard(main):
    """The popup is a window of the program at the mouse; a screen reader finds it showing, each
    time, as one of the application's windows, with the focus in its text while it holds the
    keyboard, which is what makes Orca read it as it appears."""
    for attempt in range(2):
        before = mapped_windows_of(app.pid)
        click_twips(main, 1447, 1927 + attempt * 15, button=3)  # "Rotwert"
        mouse = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True).stdout
        at = dict(line.split("=") for line in mouse.split())
        deadline = time.time() + 10
        popups = []
        while time.time() < deadline and not (popups and popups[0]["focused"]):
            popups = help_popups()
            time.sleep(0.1)
        if not popups:
            fail("no help popup showing in the accessibility tree after right click {}".format(attempt + 1))
        popup = popups[0]
        if popup["name"] != "Rotwert" or "Rotanteil" not in popup["text"] or popup["parent"] != "application":
            fail("the popup reads as {}".format(popup))
        if not popup["focused"]:
            fail("the popup's text never had the focus: {}".format(popup))
        new = mapped_windows_of(app.pid) - before
        if len(new) != 1:
            fail("the right click mapped {} new windows of the program: {}".format(len(new), new))
        if origin(new.pop()) != (int(at["X"]), int(at["Y"])):
            fail("the popup is not at the mouse {},{}".format(at["X"], at["Y"]))
        subprocess.run(["xdotool", "key", "Escape"])
        deadline = time.time() + 10
        while time.time() < deadline and help_popups():
            time.sleep(0.1)
        if help_popups():
            fail("Esc left the popup showing for a screen reader")


def pretty_name():
    for path in ("/etc/os-release", "/usr/lib/os-release"):
        try:
            with open(path, encoding="utf-8") as f:
                for line in f:
                    if line.startswith("PRETTY_NAME="):
                        return line.split("=", 1)[1].strip().strip('"')
        except OSError:
            continue
    return ""


def memory_caption():
    kib = os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE") // 1024
    return "{:,} kB".format(kib)  # the C locale groups with ","


with Program(sys.argv[1]) as program:
    app = program.process
    main = wait_for_window("Chromvis")
    click_twips(main, 1400, 1600)  # the focus into the red box: F1 works whatever has it
    subprocess.run(["xdotool", "key", "F1"])
    help_window = wait_for_window("Chromvis-Hilfe – Inhalt")
    program.viewer_windows.append(help_window)
    check_one_application(main, help_window)
    subprocess.run(["xdotool", "windowunmap", help_window])  # out of the way of the main window
    check_popup_is_the_programs_and_heard(main)

    click_twips(main, 400, 2690)  # "Info"
    wait_for_window("Info über Chromvis")
    deadline = time.time() + 10
    labels = None
    while time.time() < deadline and not labels:
        labels = labels_of("Info über Chromvis")
        time.sleep(0.1)
    if not labels:
        fail("the About window is not in the accessibility tree")
    for expected in (pretty_name(), memory_caption()):
        if expected not in labels:
            fail("the About window does not show {!r}; its labels: {}".format(expected, labels))
    for placeholder in ("#Betriebssystem#", "#Username#", "#UserCompany#", "999.999.999 kB"):
        if placeholder in labels:
            fail("placeholder still shown: " + placeholder)
    subprocess.run(["xdotool", "key", "Escape"])
    deadline = time.time() + 5
    while window_ids("Info über Chromvis") and time.time() < deadline:
        time.sleep(0.05)
    if window_ids("Info über Chromvis"):
        fail("Esc did not close the About window")
print("1 passed, 0 failed")
