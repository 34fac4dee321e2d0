#!/usr/bin/python3
"""A screen-reader user works the whole program without the mouse: the keyboard types, and
everything a mouse would click is pressed through the accessibility tree. Both conversions,
a pick from the palette, "Abbrechen", the About window and its OK, the help menu's items, and
"Beenden" at the end."""
import os
import random
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

import e2e_support
from e2e_support import Program, application, descendants, showing, x_window

WAIT = 20  # seconds; generous for the sanitizer build, never reached when all is well


def fail(message):
    e2e_support.fail(message, "focus went to: {}".format(focused[-8:]))


focused = []  # (name, role) of each object that got the focus, in order
focused_objects = {}  # the last object of each (name, role) that got it


def on_focus(event):
    if event.detail1:
        focused.append((event.source.name, event.source.getRoleName()))
        focused_objects[focused[-1]] = event.source


pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")


def pump_events():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, probe, seconds=WAIT):
    """Polls `probe` until it returns something true; fails with `what` after `seconds`."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        pump_events()
        try:
            found = probe()
        except Exception:  # an object that vanished while it was read
            found = None
        if found:
            return found
        time.sleep(0.05)
    fail("timed out waiting for " + what)


def top_level(name, role=None):
    app = application()
    if app is None:
        return None
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.name == name and (role is None or window.getRoleName() == role):
            if showing(window) or role is not None:
                return window
    return None


def find(root, name, role):
    for node in descendants(root):
        if node.name == name and node.getRoleName() == role:
            return node
    fail("no {} named {!r} under {!r}; there are: {}".format(
        role, name, root.name, sorted({(n.name, n.getRoleName()) for n in descendants(root)})))


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click"):
            action.doAction(i)
            return
    fail("{!r} offers no press action".format(node.name))


def text_of(node):
    return node.queryText().getText(0, -1)


def type_into(window_id, box, keys):
    """Focuses `box` through the tree and types `keys` over its whole text."""
    box.queryComponent().grabFocus()
    wait_for("the focus in " + box.name, lambda: box.getState().contains(pyatspi.STATE_FOCUSED))
    subprocess.run(["xdotool", "key", "--window", window_id, "--clearmodifiers", "ctrl+a"], check=True)
    subprocess.run(["xdotool", "type", "--window", window_id, keys], check=True)


def viewer_showing(topic):
    """The help viewer's windows whose topic title passes `topic`; shown or not, since the
    viewer turns its page in place."""
    found = []
    for window in subprocess.run(["xdotool", "search", "--name", "^Chromvis-Hilfe – "],
                                 capture_output=True, text=True).stdout.split():
        title = subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout.strip()
        if topic(title.partition(" – ")[2]):
            found.append(window)
    return found


def opened_pages():
    try:
        with open(os.environ["E2E_OPENED"], encoding="utf-8") as f:
            return f.read().split()
    except FileNotFoundError:
        return []


with Program(sys.argv[1]) as program:
    app = program.process
    main = wait_for("the main window in the tree", lambda: top_level("Chromvis", "frame"))
    main_id = wait_for("the main window on screen", lambda: x_window("Chromvis"))
    subprocess.run(["xdotool", "windowfocus", "--sync", main_id], check=True)
    boxes = {name: find(main, name, "text") for name in ("Rotwert", "Grünwert", "Blauwert", "HTML - Code:")}
    preview = find(main, "Gewählte Farbe:", "image")

    def color_shown():
        return [text_of(boxes[n]) for n in ("Rotwert", "Grünwert", "Blauwert", "HTML - Code:")] + [preview.description]

    # "HTML-Code": a typed component becomes the code.
    type_into(main_id, boxes["Rotwert"], "200")
    press(find(main, "HTML-Code", "push button"))
    wait_for("#C80000 after HTML-Code", lambda: color_shown() == ["200", "0", "0", "#C80000", "#C80000"])

    # "RGB-Wert": a typed code becomes the components; the filter makes the letters upper case.
    type_into(main_id, boxes["HTML - Code:"], "#33cc99")
    press(find(main, "RGB-Wert", "push button"))
    wait_for("51, 204, 153 after RGB-Wert", lambda: color_shown() == ["51", "204", "153", "#33CC99", "#33CC99"])

    # A pick of one of the 216 colors, chosen at random and named in the output.
    index = random.randrange(216)
    press(find(main, "Farbe wählen", "push button"))
    palette = wait_for("the palette window", lambda: top_level("Farbe auswählen", "dialog"))
    grid = find(palette, "Farbpalette", "table")
    table = grid.queryTable()
    if (table.nRows, table.nColumns) != (36, 6):
        fail("the palette is a table of {} rows and {} columns".format(table.nRows, table.nColumns))
    cells = [grid.getChildAtIndex(i) for i in range(grid.childCount)]
    if len(cells) != 216 or any(c.getRoleName() != "table cell" for c in cells):
        fail("the palette offers {} cells".format(len(cells)))
    if (table.getRowAtIndex(index), table.getColumnAtIndex(index)) != divmod(index, 6):
        fail("cell {} stands in row {}, column {}".format(index, table.getRowAtIndex(index),
                                                          table.getColumnAtIndex(index)))
    cell_name = cells[index].name
    print("picking cell {}: {}".format(index, cell_name))
    named = re.fullmatch(r"(#[0-9A-F]{6}), Rot (\d+), Grün (\d+), Blau (\d+)", cell_name)
    if not named:
        fail("cell named " + cell_name)
    press(cells[index])
    code, red, green, blue = named.groups()
    wait_for("the picked color " + cell_name, lambda: color_shown() == [red, green, blue, code, code])
    wait_for("the palette to close", lambda: x_window("Farbe auswählen") is None)

    # "Abbrechen" closes the palette and changes nothing.
    press(find(main, "Farbe wählen", "push button"))
    palette = wait_for("the palette window again", lambda: top_level("Farbe auswählen", "dialog"))
    press(find(palette, "Abbrechen", "push button"))
    wait_for("the palette to close on Abbrechen", lambda: x_window("Farbe auswählen") is None)
    if color_shown() != [red, green, blue, code, code]:
        fail("Abbrechen changed the color: {}".format(color_shown()))

    # The About window: its address is a link that opens the maker's page; OK closes it.
    press(find(main, "Info", "push button"))
    about = wait_for("the About window", lambda: top_level("Info über Chromvis", "dialog"))
    address = wait_for("the address link", lambda: next(
        (n for n in descendants(about) if n.getRoleName() == "link" and n.name.startswith("https://")), None))
    press(address)
    wait_for("the maker's page", lambda: opened_pages() == [address.name])
    press(find(about, "OK", "push button"))
    wait_for("the About window to close", lambda: x_window("Info über Chromvis") is None)

    # The help menu, as a screen reader's user works it: press "Hilfe", hear each item as the
    # arrow keys reach it, and choose with Enter or by pressing the item heard. A popup menu is
    # no child of the program in the tree; it is heard through the focus events of its items.
    # "Inhalt" opens the help viewer on its contents page, "FAQ" turns it to another topic.
    for item, downs, shows in (("Inhalt", 1, lambda title: title == "Inhalt"), ("Support", 2, None),
                               ("FAQ", 3, lambda title: title not in ("", "Inhalt"))):
        del focused[:]
        press(find(main, "Hilfe", "push button"))
        for down in range(downs):
            subprocess.run(["xdotool", "key", "Down"], check=True)
            heard = ("Inhalt", "Support", "FAQ")[down]
            wait_for("the menu item " + heard, lambda: (heard, "menu item") in focused)
        if item == "FAQ":
            press(focused_objects[("FAQ", "menu item")])
        else:
            subprocess.run(["xdotool", "key", "Return"], check=True)
        wait_for("the help menu to close after " + item, lambda: focused[-1][1] != "menu item")
        if shows:
            # Any viewer window, shown or moved out of the way: the viewer turns its page in place.
            viewer = wait_for("the help viewer after " + item, lambda: viewer_showing(shows))
            program.viewer_windows.extend(v for v in viewer if v not in program.viewer_windows)
            for v in viewer:  # out of the way of the main window, which must have the keyboard again
                subprocess.run(["xdotool", "windowunmap", v])
            subprocess.run(["xdotool", "windowfocus", "--sync", main_id], check=True)

    # "Beenden" ends the program.
    press(find(main, "Beenden", "push button"))
    try:
        app.wait(WAIT)
    except subprocess.TimeoutExpired:
        fail("Beenden did not end the program")
    if not program.ended_well():
        fail("the program ended with status {}".format(app.returncode))
print("1 passed, 0 failed")
