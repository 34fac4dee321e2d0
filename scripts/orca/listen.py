#!/usr/bin/python3
"""Drives Chromvis while Orca runs, for scripts/orca/listen.sh; runs inside its session.

  walk PROGRAM            every window once, by hand, for reading what Orca says
  check PROGRAM RUNDIR    one run of the paths a blind user takes; writes RUNDIR/result.json
  verdict RUNDIR          prints one run's result
  utf8 FILE               makes a spoken file UTF-8 throughout
  summary OUTDIR N LANG   prints how many of the N runs each path passed; exit 1 unless all

Before each step a "### step" line goes into the spoken file, so that what Orca says can be told
apart. In a check the program gets keys only, as a blind user gives them: Tab, Space, typing,
Escape and Orca's own commands (flat review on the keypad, KP_Divide for Orca's left click on
the reviewed item, KP_Multiply for its right click); one path opens a help popup with the
mouse, as a sighted helper would. AT-SPI is used only to read the boxes' values at the end of a
path, as a check, and to find where that mouse click goes. Orca's speech is what lands in the spoken file; a
thread timestamps each line as it arrives, so that "within 1.5 s" is measured, not assumed."""
import json
import os
import re
import signal
import subprocess
import sys
import threading
import time

SPOKEN = os.environ.get("CHROMVIS_SPOKEN", "")

# How long the program may take to speak the result of a key press, and how quiet speech must
# stay before a step's speech is taken as complete (and a second announcement ruled out).
PROMPT = 1.5
QUIET = 0.6
# Orca gathers a window's every object when its flat review starts there, and reads a new
# window's unrelated labels when it comes up: in the palette, with its 216 cells, Orca 43 takes
# seconds for each.
REVIEW_START = 6.0
WINDOW_SPOKEN = 8.0
# Orca counts a second press of the same key within this time as a double press.
DOUBLE_PRESS = 0.5

PATHS = [
    ("to_html", "convert to HTML, #FF0000 spoken"),
    ("to_rgb", "convert to RGB, 51 204 153 spoken"),
    ("whole", "values read whole"),
    ("palette_followed", "palette followed"),
    ("palette_pick", "palette cell picked"),
    ("cancel", "palette cancelled"),
    ("about", "About window read"),
    ("help_menu", "help menu read"),
    ("help_popup", "help popup read"),
    ("popup_mouse", "popup by mouse, kept on Orca's key"),
    ("help_opened", "help opened by F1, title heard"),
    ("help_say_all", "help page read by say all"),
    ("help_lines", "help page read by line"),
    ("help_link", "link heard on Tab"),
    ("help_follow", "link followed by Return"),
    ("help_back", "back by Alt+Left"),
    ("help_click", "link followed by Orca's click"),
]


class Failed(Exception):
    pass


# --- What Orca says ---------------------------------------------------------------------------


def decode(line):
    """speech-dispatcher's generic module writes UTF-8 under a UTF-8 locale of its language and
    Latin-1 otherwise; German in Latin-1 is not valid UTF-8 (an umlaut's byte stands alone)."""
    try:
        return line.decode("utf-8")
    except UnicodeDecodeError:
        return line.decode("latin1")


class Speech:
    """Follows the spoken file; each line with the monotonic time it was first seen."""

    def __init__(self, path):
        self.path = path
        self.lines = []  # (time, text)
        self.clock = []  # the time of day of each line, to find it in Orca's debug log
        self.lock = threading.Lock()
        threading.Thread(target=self._follow, daemon=True).start()

    def _follow(self):
        offset, rest = 0, b""
        while True:
            with open(self.path, "rb") as f:
                f.seek(offset)
                data = f.read()
            if data:
                now, wall = time.monotonic(), time.time()
                clock = time.strftime("%H:%M:%S", time.localtime(wall)) + ".{:03d}".format(int(wall % 1 * 1000))
                offset += len(data)
                *complete, rest = (rest + data).split(b"\n")
                with self.lock:
                    for line in complete:
                        text = decode(line).strip()
                        if text and not text.startswith("### "):
                            self.lines.append((now, text))
                            self.clock.append(clock)
            time.sleep(0.01)

    def mark(self, step):
        with open(self.path, "a", encoding="utf-8") as f:
            f.write("### " + step + "\n")

    def since(self, start):
        with self.lock:
            return [(t, text) for t, text in self.lines if t >= start]

    def wait(self, start, pattern, deadline):
        """The first line after start matching pattern, within deadline seconds; else None."""
        regex = re.compile(pattern)
        while True:
            for t, text in self.since(start):
                if regex.search(text):
                    return t, text
            if time.monotonic() > start + deadline:
                return None
            time.sleep(0.02)

    def settle(self, start, at_least=0.0, limit=4.0, quiet=QUIET):
        """Waits until at_least seconds after start have passed and speech has been quiet for
        quiet seconds (at most limit seconds after start); returns the lines since start."""
        while True:
            now = time.monotonic()
            heard = self.since(start)
            last = heard[-1][0] if heard else start
            if now >= start + at_least and now - last >= quiet:
                return heard
            if now > start + limit:
                return heard
            time.sleep(0.02)


# --- Keys and windows -------------------------------------------------------------------------


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], capture_output=True, text=True).stdout.strip()


_last_press = {}


# How long a finger holds a key down. Orca starts a command on the key's press and must still
# answer the key's release; a release that comes at once (as xdotool's "key" sends it) reaches
# Orca while its click on a reviewed item waits for the AT-SPI registry, which is itself
# waiting for Orca to take that release: the click then times out ("Pointer didn't move").
HOLD = 0.12


def press(name):
    """Presses a key (xdotool's key names) as a finger does; returns the time just before it
    went down. The same key again waits out Orca's double-press time, as a user's second press
    would."""
    wait = _last_press.get(name, 0) + DOUBLE_PRESS + 0.05 - time.monotonic()
    if wait > 0:
        time.sleep(wait)
    start = time.monotonic()
    xdotool("keydown", name)
    time.sleep(HOLD)
    xdotool("keyup", name)
    _last_press[name] = time.monotonic()
    return start


def visible(title):
    return bool(xdotool("search", "--onlyvisible", "--name", "^" + re.escape(title) + "$"))


def wait_until(condition, deadline):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


# --- The program's boxes, read through AT-SPI as a check ---------------------------------------

BOXES = ("Rotwert", "Grünwert", "Blauwert", "HTML - Code:")


def boxes():
    import pyatspi

    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "Chromvis":
            continue
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window.name != "Chromvis":
                continue
            found, stack = {}, [window]
            while stack:
                node = stack.pop()
                if node.name in BOXES and node.getRole() == pyatspi.ROLE_TEXT:
                    found[node.name] = node.queryText().getText(0, -1)
                stack.extend(node.getChildAtIndex(k) for k in range(node.childCount))
            return tuple(found.get(name) for name in BOXES)
    return None


# --- Steps as a blind user takes them ----------------------------------------------------------


def hex_code(r, g, b):
    return "#{:02X}{:02X}{:02X}".format(r, g, b)


def code_pattern(code):
    return r"(?i)(?<![0-9A-F])" + re.escape(code) + r"(?![0-9A-F])"


def components_pattern(r, g, b):
    return r"\bRot {}\b.*\bGrün {}\b.*\bBlau {}\b".format(r, g, b)


def tab_to(speech, name_pattern, what):
    """Tab, and the focus's name heard within 2 s; returns the time of the press."""
    start = press("Tab")
    if not speech.wait(start, name_pattern, 2.0):
        raise Failed("Tab: focus on {} not heard".format(what))
    return start


def type_text(text):
    xdotool("type", "--delay", "120", text)


def review(speech, key, deadline=3.0):
    """Presses a flat review key; returns the line Orca speaks for it, None when it says
    nothing within deadline."""
    start = press(key)
    if not speech.wait(start, r".", deadline):
        return None
    # Orca speaks a reviewed line in one message.
    return " ".join(text for _, text in speech.settle(start, limit=deadline, quiet=0.3))


def review_to(speech, words, max_lines=45):
    """Moves Orca's flat review to the item `words` of the active window, as a user does it:
    to the top, then line by line until Orca speaks a line with those words, then word by
    word until Orca speaks its first word. A focus event in between starts the review anew,
    so a user who missed the line starts once more from the top. Returns the spoken line."""
    first = words.split()[0]
    line_regex = re.compile(r"(?<!\S)" + re.escape(words) + r"(?!\S)")
    speech.settle(time.monotonic())
    for _ in range(2):
        line = top = review(speech, "Insert+KP_Home", deadline=REVIEW_START)
        # Past the last line Orca says nothing.
        for _ in range(max_lines):
            if line is None or line_regex.search(line):
                break
            line = review(speech, "KP_Page_Up")
        if line is not None and line_regex.search(line):
            break
    else:
        raise Failed("flat review: no line with {!r}; the review's top line was {!r}".format(words, top))
    # After a line move the review sits on the line's first word.
    word = review(speech, "KP_Begin")
    for _ in range(12):
        if word is not None and word.strip(" ,") == first:
            return line
        word = review(speech, "KP_Right")
    raise Failed("flat review: no item {!r} on the line {!r}".format(words, line))


def heard_text(lines):
    return " | ".join(text for _, text in lines)


def check_prompt(speech, start, pattern, what):
    """The result of the key pressed at start: spoken within PROMPT seconds, and only once
    until speech falls quiet."""
    hit = speech.wait(start, pattern, PROMPT)
    lines = speech.settle(start, at_least=PROMPT)
    if not hit:
        raise Failed("{} not spoken within {} s; heard: {}".format(what, PROMPT, heard_text(lines)))
    times = sum(1 for _, text in lines if re.search(pattern, text))
    if times != 1:
        raise Failed("{} spoken {} times: {}".format(what, times, heard_text(lines)))
    return "after {:.2f} s".format(hit[0] - start)


def check_whole(lines, value, what):
    """value spoken as a whole on focus, and no part of it spoken as if it were the value."""
    tokens = [t.upper() for _, text in lines for t in re.findall(r"#?[0-9A-Za-z]+", text)]
    if value.upper() not in tokens:
        raise Failed("{}: {!r} not heard on focus; heard: {}".format(what, value, heard_text(lines)))
    parts = [t for t in tokens if t != value.upper() and t in value.upper()]
    if parts:
        raise Failed("{}: heard {!r} as well as {!r}: {}".format(what, parts, value, heard_text(lines)))


def open_by_review(speech, words):
    review_to(speech, words)
    return press("KP_Divide")


def path_to_html(speech, state):
    speech.mark("convert to HTML: Rotwert ctrl+a, 255, Tab to HTML-Code, Space")
    press("ctrl+a")
    type_text("255")
    speech.settle(time.monotonic())
    tab_to(speech, r"\bBlauwert\b", "Blauwert")
    tab_to(speech, r"\bGrünwert\b", "Grünwert")
    tab_to(speech, r"HTML - Code:", "HTML - Code:")
    tab_to(speech, r"\bHTML-Code\b", "the button HTML-Code")
    speech.settle(time.monotonic())
    start = press("space")
    return check_prompt(speech, start, code_pattern("#FF0000"), "#FF0000")


def path_whole_red(speech, state):
    speech.mark("values whole: Tab on to Rotwert (255)")
    tab_to(speech, r"\bRGB-Wert\b", "the button RGB-Wert")
    tab_to(speech, r"\bBeenden\b", "the button Beenden")
    speech.settle(time.monotonic())
    start = tab_to(speech, r"\bRotwert\b", "Rotwert")
    check_whole(speech.settle(start), "255", "Rotwert")
    return "Rotwert: 255"


def path_to_rgb(speech, state):
    speech.mark("convert to RGB: HTML - Code ctrl+a, #33CC99, Tab to RGB-Wert, Space")
    tab_to(speech, r"\bBlauwert\b", "Blauwert")
    tab_to(speech, r"\bGrünwert\b", "Grünwert")
    tab_to(speech, r"HTML - Code:", "HTML - Code:")
    press("ctrl+a")
    type_text("#33CC99")
    speech.settle(time.monotonic())
    tab_to(speech, r"\bHTML-Code\b", "the button HTML-Code")
    tab_to(speech, r"\bRGB-Wert\b", "the button RGB-Wert")
    speech.settle(time.monotonic())
    start = press("space")
    return check_prompt(speech, start, components_pattern(51, 204, 153), "Rot 51, Grün 204, Blau 153")


def path_whole_code(speech, state):
    speech.mark("values whole: Tab on to HTML - Code (#33CC99)")
    for pattern, what in ((r"\bBeenden\b", "the button Beenden"), (r"\bRotwert\b", "Rotwert"),
                          (r"\bBlauwert\b", "Blauwert"), (r"\bGrünwert\b", "Grünwert")):
        tab_to(speech, pattern, what)
    speech.settle(time.monotonic())
    start = tab_to(speech, r"HTML - Code:", "HTML - Code:")
    check_whole(speech.settle(start), "#33CC99", "HTML - Code:")
    return "HTML - Code: #33CC99"


PALETTE = "Farbe auswählen"
PALETTE_SPOKEN = r"Farbe auswählen|Hier sind die 216 Standardfarben"
CELL = re.compile(r"(#[0-9A-F]{6}), Rot (\d+), Grün (\d+), Blau (\d+)")


def path_palette_followed(speech, state):
    speech.mark("palette: flat review to Farbe wählen, KP_Divide")
    start = open_by_review(speech, "Farbe wählen")
    if not wait_until(lambda: visible(PALETTE), 3.0):
        speech.settle(start)
        raise Failed("the palette did not open")
    state["palette_open"] = True
    hit = speech.wait(start, PALETTE_SPOKEN, WINDOW_SPOKEN)
    lines = speech.settle(start)
    if not hit:
        raise Failed("palette open, Orca did not speak it; heard: " + heard_text(lines))
    return "after {:.2f} s: {}".format(hit[0] - start, hit[1][:60])


def path_palette_pick(speech, state):
    if not state.get("palette_open"):
        raise Failed("the palette was not open")
    # The third row's first cell: a color that none of the earlier paths left in the boxes.
    speech.mark("palette: flat review to the third row of cells, KP_Divide")
    rows = []
    # The cells' lines start with their code.
    line = review(speech, "Insert+KP_Home", deadline=REVIEW_START)
    for _ in range(45):
        if line and CELL.match(line):
            rows.append(line)
            if len(rows) == 3:
                break
        line = review(speech, "KP_Page_Up")
        if line is None:
            raise Failed("flat review: no line spoken in the palette")
    else:
        raise Failed("flat review: fewer than three rows of cells in the palette")
    code, r, g, b = CELL.match(line).groups()
    r, g, b = int(r), int(g), int(b)
    if hex_code(r, g, b) != code:
        raise Failed("the cell is read as {} but {} {} {}".format(code, r, g, b))
    word = review(speech, "KP_Begin")
    if word is None or word.strip(" ,") != code:
        raise Failed("flat review: the current item is {!r}, not {}".format(word, code))
    start = press("KP_Divide")
    closed = wait_until(lambda: not visible(PALETTE), 3.0)
    pattern = "{}|{}".format(code_pattern(code), components_pattern(r, g, b))
    hit = speech.wait(start, pattern, PROMPT)
    lines = speech.settle(start, at_least=PROMPT)
    if not closed:
        raise Failed("the palette stayed open after KP_Divide on {}".format(code))
    state["palette_open"] = False
    if not hit:
        raise Failed("{} not spoken within {} s; heard: {}".format(code, PROMPT, heard_text(lines)))
    held = boxes()
    if held != (str(r), str(g), str(b), code):
        raise Failed("picked {} but the boxes hold {}".format(code, held))
    return "{} after {:.2f} s".format(code, hit[0] - start)


def path_cancel(speech, state):
    speech.mark("palette again, flat review to Abbrechen, KP_Divide")
    before = boxes()
    start = open_by_review(speech, "Farbe wählen")
    if not wait_until(lambda: visible(PALETTE), 3.0):
        raise Failed("the palette did not open")
    # A user waits to hear the palette before reviewing it; whether it is heard is the
    # concern of the first path.
    speech.wait(start, PALETTE_SPOKEN, WINDOW_SPOKEN)
    speech.settle(start)
    review_to(speech, "Abbrechen")
    start = press("KP_Divide")
    closed = wait_until(lambda: not visible(PALETTE), 3.0)
    speech.settle(start)
    if not closed:
        raise Failed("the palette stayed open after KP_Divide on Abbrechen")
    after = boxes()
    if after != before:
        raise Failed("cancelled, yet the boxes went from {} to {}".format(before, after))
    return "boxes kept {}".format(after)


ABOUT = "Info über Chromvis"
# Its title, or its version line, which Orca reads with the focused button.
ABOUT_SPOKEN = r"Info über Chromvis|\bVersion \d+\.\d+"


def path_about(speech, state):
    speech.mark("About: flat review to Info, KP_Divide")
    start = open_by_review(speech, "Info")
    if not wait_until(lambda: visible(ABOUT), 3.0):
        speech.settle(start)
        raise Failed("the About window did not open")
    hit = speech.wait(start, ABOUT_SPOKEN, WINDOW_SPOKEN)
    lines = speech.settle(start)
    closer = None
    for key in ("Escape", "alt+F4"):
        speech.mark("About: " + key)
        press(key)
        if wait_until(lambda: not visible(ABOUT), 1.5):
            closer = key
            break
    speech.settle(time.monotonic())
    if not hit:
        raise Failed("About window open, Orca did not speak it; heard: " + heard_text(lines))
    if closer is None:
        raise Failed("the About window stayed open on Escape and on Alt+F4")
    return "after {:.2f} s; closed by {}".format(hit[0] - start, closer)


def program_windows(pid):
    return set(xdotool("search", "--onlyvisible", "--pid", str(pid)).split())


def path_help_menu(speech, state):
    speech.mark("help menu: flat review to Hilfe, KP_Divide, Down, Down, Down, Escape")
    before = program_windows(state["pid"])
    start = open_by_review(speech, "Hilfe")
    if not wait_until(lambda: program_windows(state["pid"]) - before, 3.0):
        speech.settle(start)
        raise Failed("no menu opened")
    menu = speech.wait(start, r"\bHilfe\b", 3.0)
    opened = speech.settle(start)
    heard = [text for _, text in opened]
    items = []
    for name in ("Inhalt", "Support", "FAQ"):
        if not items and any(re.search(r"\b{}\b".format(name), text) for text in heard):
            items.append(name)  # the menu opened on its first item and Orca read it
            continue
        step = press("Down")
        if not speech.wait(step, r"\b{}\b".format(name), 2.0):
            break
        items.append(name)
        speech.settle(step)
    speech.mark("help menu: Escape")
    press("Escape")
    closed = wait_until(lambda: not (program_windows(state["pid"]) - before), 2.0)
    speech.settle(time.monotonic())
    if not menu:
        raise Failed("the menu's name Hilfe not spoken on opening; heard: " + " | ".join(heard))
    if items != ["Inhalt", "Support", "FAQ"]:
        raise Failed("items heard as Down moved: {}".format(items))
    if not closed:
        raise Failed("the menu stayed open on Escape")
    return "Hilfe, " + ", ".join(items)


POPUP = "Rotwert"
POPUP_TEXT = r"^Rotwert: der Rotanteil der Farbe"


def path_help_popup(speech, state):
    speech.mark("help popup: flat review to the label Rotwert, KP_Multiply")
    review_to(speech, "Rotwert")
    start = press("KP_Multiply")
    shown = wait_until(lambda: visible(POPUP), 3.0)
    hit = speech.wait(start, POPUP_TEXT, 3.0)
    lines = speech.settle(start)
    if not shown:
        raise Failed("no popup opened")
    speech.mark("help popup: Escape")
    press("Escape")
    closed = wait_until(lambda: not visible(POPUP), 2.0)
    speech.settle(time.monotonic())
    if not hit:
        raise Failed("popup open, its text not spoken; heard: " + heard_text(lines))
    if not closed:
        raise Failed("the popup stayed open on Escape")
    return "after {:.2f} s".format(hit[0] - start)


def label_centre(name):
    """The screen point at the middle of the main window's label `name`, through AT-SPI."""
    import pyatspi

    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "Chromvis":
            continue
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window.name != "Chromvis":
                continue
            stack = [window]
            while stack:
                node = stack.pop()
                if node.name == name and node.getRole() == pyatspi.ROLE_LABEL:
                    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                    return box.x + box.width // 2, box.y + box.height // 2
                stack.extend(node.getChildAtIndex(k) for k in range(node.childCount))
    return None


def path_popup_mouse(speech, state):
    """A popup opened with the mouse is read as it appears, stays open on a key Orca keeps for
    itself (KP_Up reads the current line) and closes on Escape."""
    speech.mark("help popup: right click with the mouse on the label Rotwert")
    point = label_centre(POPUP)
    if point is None:
        raise Failed("no label Rotwert in the main window")
    xdotool("mousemove", "--sync", str(point[0]), str(point[1]))
    start = time.monotonic()
    xdotool("click", "3")
    shown = wait_until(lambda: visible(POPUP), 3.0)
    hit = speech.wait(start, POPUP_TEXT, 3.0)
    lines = speech.settle(start)
    if not shown:
        raise Failed("no popup opened")
    speech.mark("help popup: KP_Up")
    speech.settle(press("KP_Up"))
    kept = visible(POPUP)
    speech.mark("help popup: Escape")
    press("Escape")
    closed = wait_until(lambda: not visible(POPUP), 2.0)
    speech.settle(time.monotonic())
    if not hit:
        raise Failed("popup open, its text not spoken; heard: " + heard_text(lines))
    if not kept:
        raise Failed("the popup closed on Orca's KP_Up")
    if not closed:
        raise Failed("the popup stayed open on Escape")
    return "after {:.2f} s".format(hit[0] - start)


# --- The help viewer ----------------------------------------------------------------------------

HELP = "Chromvis-Hilfe"
# How Orca says a link's role, in English and in German (Orca's or the toolkit's word).
LINK_ROLE = r"(?i)\b(link|verknüpfung|verweis)\b"
CONTENTS = "Inhalt"
FIRST_LINK = "Farbanteile in einen HTML-Code umrechnen"
CLICKED_LINK = "Häufige Fragen (FAQ)"


def help_window():
    """The help window's title, or None while none shows."""
    found = xdotool("search", "--onlyvisible", "--name", "^" + re.escape(HELP))
    return xdotool("getwindowname", found.split()[0]) if found else None


def help_page_title(page):
    return HELP + " – " + page


def title_pattern(page):
    """The page's title as Orca says it: the window's or the page's name, with or without the
    file's title before it."""
    return r"(?<!\w)" + re.escape(page) + r"(?!\w)"


def page_text():
    """The text of the help page, through AT-SPI (as a check)."""
    import pyatspi

    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "Chromvis":
            continue
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if not window.name.startswith(HELP):
                continue
            stack = [window]
            while stack:
                node = stack.pop()
                if node.getRole() == pyatspi.ROLE_TEXT:
                    return node.queryText().getText(0, -1)
                stack.extend(node.getChildAtIndex(k) for k in range(node.childCount))
    return None


def words(text):
    return " ".join(re.findall(r"\w+", text))


def expect_page(speech, start, page, key, title):
    """After `key` at start the help window shows `page` within 3 s and Orca says its title
    (`title` names it in a failure); returns how long that took."""
    shown = wait_until(lambda: help_window() == help_page_title(page), 3.0)
    hit = speech.wait(start, title_pattern(page), WINDOW_SPOKEN) if shown else None
    lines = speech.settle(start, at_least=1.0)
    if not shown:
        raise Failed("{}: the window shows {!r}".format(key, help_window()))
    if not hit:
        raise Failed("{} not heard; heard: {}".format(title, heard_text(lines)))
    return "after {:.2f} s".format(hit[0] - start)


def path_help_opened(speech, state):
    speech.mark("help: F1")
    start = press("F1")
    if not wait_until(lambda: help_window() is not None, 5.0):
        speech.settle(start)
        raise Failed("no help window opened")
    state["help_open"] = True
    hit = speech.wait(start, title_pattern(CONTENTS), WINDOW_SPOKEN)
    lines = speech.settle(start, at_least=1.0)
    if help_window() != help_page_title(CONTENTS):
        raise Failed("the help window shows {!r}, not the contents".format(help_window()))
    if not hit:
        raise Failed("the contents' title not heard; heard: " + heard_text(lines))
    return "after {:.2f} s".format(hit[0] - start)


def require_help(state):
    if not state.get("help_open") or help_window() is None:
        raise Failed("the help window is not open")


def path_help_say_all(speech, state):
    require_help(state)
    speech.mark("help: say all (KP_Add)")
    text = page_text()
    if not text:
        raise Failed("the help page has no text through AT-SPI")
    paragraphs = [p for p in text.split("\n") if p.strip()]
    last = words(paragraphs[-1])
    start = press("KP_Add")
    # Say all ends with the page's last line; speech then falls quiet.
    hit = speech.wait(start, re.escape(last.split()[-1]), 20.0)
    lines = speech.settle(start, at_least=1.0, limit=25.0, quiet=1.0)
    heard = words(" ".join(t for _, t in lines))
    missing = [p for p in paragraphs if words(p)[:40] not in heard]
    if not hit or missing:
        raise Failed("say all left out {} of {} paragraphs, the first {!r}; heard: {}".format(
            len(missing), len(paragraphs), missing[:1], heard_text(lines)[:300]))
    return "{} paragraphs in {} utterances".format(len(paragraphs), len(lines))


def path_help_lines(speech, state):
    require_help(state)
    speech.mark("help: ctrl+Home, Down three times")
    text = words(page_text() or "")
    speech.settle(press("ctrl+Home"))
    heard, at = [], 0
    for _ in range(3):
        start = press("Down")
        if not speech.wait(start, r"\w", 2.0):
            raise Failed("Down: no line heard; lines before: {}".format(heard))
        line = words(" ".join(t for _, t in speech.settle(start)))
        found = text.find(line, at) if line else -1
        if found < 0:
            raise Failed("Down: heard {!r}, not the page's next line; lines before: {}".format(line, heard))
        heard.append(line)
        at = found + len(line)
    return " / ".join(heard)


def path_help_link(speech, state):
    require_help(state)
    speech.mark("help: ctrl+Home, Tab to the first link")
    speech.settle(press("ctrl+Home"))
    start = press("Tab")
    hit = speech.wait(start, re.escape(FIRST_LINK), 2.0)
    lines = speech.settle(start)
    heard = " ".join(t for _, t in lines)
    if not hit:
        raise Failed("Tab: the link's text not heard; heard: " + heard_text(lines))
    if not re.search(LINK_ROLE, heard):
        raise Failed("Tab: the link's role not heard; heard: " + heard_text(lines))
    state["link_focused"] = True
    return "after {:.2f} s: {}".format(hit[0] - start, heard[:80])


def path_help_follow(speech, state):
    require_help(state)
    if not state.get("link_focused"):
        raise Failed("no link had the focus")
    speech.mark("help: Return on the link")
    result = expect_page(speech, press("Return"), FIRST_LINK, "Return", "the new page's title")
    state["followed"] = True
    return result


def path_help_back(speech, state):
    require_help(state)
    if not state.get("followed"):
        raise Failed("no link was followed")
    speech.mark("help: Alt+Left")
    return expect_page(speech, press("alt+Left"), CONTENTS, "Alt+Left", "the contents' title")


def path_help_click(speech, state):
    require_help(state)
    if help_window() != help_page_title(CONTENTS):
        raise Failed("the help window shows {!r}, not the contents".format(help_window()))
    speech.mark("help: flat review to the link {}, KP_Divide".format(CLICKED_LINK))
    start = open_by_review(speech, CLICKED_LINK)
    return expect_page(speech, start, CLICKED_LINK, "KP_Divide", "the new page's title")


def close_help(speech, state):
    """Escape closes the help window, as a user ends reading."""
    if help_window() is None:
        return
    speech.mark("help: Escape")
    press("Escape")
    wait_until(lambda: help_window() is None, 2.0)
    speech.settle(time.monotonic())


def back_to_main(speech):
    """After a failed path, as a user would: Escape, then the window manager's close (the
    palette takes no Escape), until only the main window is left; then Tab and Shift+Tab, since
    Orca leaves its flat review only on a focus change it presents (after a pick it can keep
    reviewing the closed palette)."""
    for key in ("Escape", "alt+F4", "alt+F4"):
        if not any(visible(t) for t in (PALETTE, ABOUT, POPUP)):
            break
        press(key)
        wait_until(lambda: not any(visible(t) for t in (PALETTE, ABOUT, POPUP)), 1.5)
    if any(visible(t) for t in (PALETTE, ABOUT, POPUP)):
        return False
    for key in ("Tab", "shift+Tab"):
        speech.settle(press(key))
    return True


def check(program, rundir):
    speech = Speech(SPOKEN)
    results = {}
    stderr = open(os.path.join(rundir, "program-stderr.txt"), "w")
    speech.mark("start the program")
    start = time.monotonic()
    app = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=stderr)
    state = {"pid": app.pid}
    order = [("to_html", path_to_html), ("whole_red", path_whole_red), ("to_rgb", path_to_rgb),
             ("whole_code", path_whole_code), ("palette_followed", path_palette_followed),
             ("palette_pick", path_palette_pick), ("cancel", path_cancel), ("about", path_about),
             ("help_menu", path_help_menu), ("help_popup", path_help_popup), ("popup_mouse", path_popup_mouse),
             ("help_opened", path_help_opened), ("help_say_all", path_help_say_all),
             ("help_lines", path_help_lines), ("help_link", path_help_link), ("help_follow", path_help_follow),
             ("help_back", path_help_back), ("help_click", path_help_click)]
    # For trying paths on their own: CHROMVIS_CHECK_ONLY=help_opened,help_link,... runs those.
    only = [n for n in os.environ.get("CHROMVIS_CHECK_ONLY", "").split(",") if n]
    if only:
        order = [(n, p) for n, p in order if n in only]
    try:
        # The first focus is the box "Rotwert"; Orca says so once the window is up.
        if not speech.wait(start, r"\bRotwert\b", 20.0):
            raise Failed("Orca did not speak the main window's first focus")
        speech.settle(start)
        for name, path in order:
            began = time.time()
            try:
                results[name] = {"passed": True, "detail": path(speech, state)}
            except Failed as failure:
                results[name] = {"passed": False, "detail": str(failure)}
                speech.mark("FAILED: " + str(failure))
                # An open palette that Orca did not announce can still be used: the pick is a
                # path of its own.
                if name == "palette_followed" and state.get("palette_open"):
                    pass
                # The help paths go on in the help window, as far as they can.
                elif name.startswith("help_"):
                    pass
                elif not back_to_main(speech):
                    speech.mark("the main window did not come back")
            results[name]["window"] = [began, time.time()]
        close_help(speech, state)
    except Failed as failure:
        for name, _ in order:
            results.setdefault(name, {"passed": False, "detail": str(failure)})
    finally:
        speech.mark("end")
        with open(os.path.join(rundir, "heard-at.txt"), "w", encoding="utf-8") as f:
            with speech.lock:
                f.writelines("{}  {}\n".format(c, text) for c, (_, text) in zip(speech.clock, speech.lines))
        app.terminate()
        try:
            app.wait(5)
        except subprocess.TimeoutExpired:
            app.kill()
    whole = [results.get(n, {"passed": False, "detail": "not run"}) for n in ("whole_red", "whole_code")]
    results["whole"] = {"passed": all(w["passed"] for w in whole), "detail": "; ".join(w["detail"] for w in whole),
                        "window": [w["window"] for w in whole if "window" in w]}
    with open(os.path.join(rundir, "result.json"), "w") as f:
        json.dump(results, f, indent=1, ensure_ascii=False)


def wall_time(rundir):
    with open(os.path.join(rundir, "wall-time")) as f:
        begin, end = map(float, f.read().split())
    return end - begin


def load(rundir):
    try:
        with open(os.path.join(rundir, "result.json")) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


# What Orca's debug log says of a failed path: how its click went, where it put its focus and
# which events it let pass unspoken.
TELLING = re.compile(r"Pointer didn't move|press on |click not an available action|Notify: False"
                     r"|Event is for active window|Not for active window|Changing locusOfFocus from None")


def debug_lines(rundir, windows, limit=10):
    def seconds(stamp):
        h, m, s = stamp.split(":")
        return int(h) * 3600 + int(m) * 60 + float(s)

    spans = [(seconds(time.strftime("%H:%M:%S", time.localtime(a))) + a % 1,
              seconds(time.strftime("%H:%M:%S", time.localtime(b))) + b % 1) for a, b in windows]
    found = []
    try:
        with open(os.path.join(rundir, "orca-debug.txt"), encoding="utf-8", errors="replace") as f:
            for line in f:
                stamp = line[:15]
                if not re.match(r"\d\d:\d\d:\d\d\.\d{6}", stamp) or not TELLING.search(line):
                    continue
                if any(a <= seconds(stamp) <= b for a, b in spans):
                    found.append(line.rstrip()[:160])
    except OSError:
        return []
    return found[:limit] + (["      … {} more".format(len(found) - limit)] if len(found) > limit else [])


def verdict(rundir):
    results = load(rundir)
    for name, label in PATHS:
        result = results.get(name, {"passed": False, "detail": "no result (the run broke off)"})
        print("  {:4} {:34} {}".format("ok" if result["passed"] else "FAIL", label, result["detail"]))
        if not result["passed"] and result.get("window"):
            windows = result["window"] if isinstance(result["window"][0], list) else [result["window"]]
            for line in debug_lines(rundir, windows):
                print("         orca-debug: " + line)
    print("  wall time {:.1f} s".format(wall_time(rundir)))


def summary(outdir, runs, language):
    dirs = [os.path.join(outdir, "run-{:02d}".format(k)) for k in range(1, runs + 1)]
    results = [load(d) for d in dirs]
    print("\n=== {} runs, Orca speaking {}".format(runs, language))
    everything = True
    for name, label in PATHS:
        passed = sum(1 for r in results if r.get(name, {}).get("passed"))
        everything = everything and passed == runs
        print("{:36} {}/{}".format(label, passed, runs))
    times = [wall_time(d) for d in dirs]
    print("wall time of one run: {:.1f} s on average ({:.1f} to {:.1f} s)".format(
        sum(times) / len(times), min(times), max(times)))
    print("spoken files and Orca's debug logs: {}/run-*/".format(outdir))
    return 0 if everything else 1


# --- By hand: every window once ---------------------------------------------------------------


def walk(program):
    import pyatspi

    speech = Speech(SPOKEN)

    def key(name, times=1, pause=1.2):
        for _ in range(times):
            xdotool("key", name)
            time.sleep(pause)

    def window(name):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "Chromvis":
                for i in range(app.childCount):
                    if app.getChildAtIndex(i).name == name:
                        return app.getChildAtIndex(i)
        return None

    def find(root, name, *roles):
        stack = [root]
        while stack:
            node = stack.pop()
            if node.name == name and node.getRoleName() in roles:
                return node
            stack.extend(node.getChildAtIndex(k) for k in range(node.childCount))
        raise SystemExit("no {} {!r}".format(" or ".join(roles), name))

    def focus(node):
        node.queryComponent().grabFocus()
        time.sleep(1.5)

    def do(node, pause=4):
        node.queryAction().doAction(0)
        time.sleep(pause)

    speech.mark("start")
    errors = open(os.path.join(os.path.dirname(SPOKEN), "program-stderr.txt"), "w")
    app = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=errors)
    try:
        time.sleep(6)
        main = window("Chromvis")
        speech.mark("main window: Tab through it")
        key("Tab", 9)
        speech.mark("Rotwert: 255")
        focus(find(main, "Rotwert", "text"))
        key("ctrl+a")
        xdotool("type", "--delay", "300", "255")
        speech.mark("HTML-Code: space, then where am I (KP_Enter)")
        focus(find(main, "HTML-Code", "push button"))
        key("space", pause=2.5)
        key("KP_Enter", pause=2.5)
        speech.mark("HTML - Code: #33cc99, RGB-Wert: space, where am I")
        focus(find(main, "HTML - Code:", "text"))
        key("ctrl+a")
        xdotool("type", "--delay", "300", "#33cc99")
        focus(find(main, "RGB-Wert", "push button"))
        key("space", pause=2.5)
        key("KP_Enter", pause=2.5)
        speech.mark("press Farbe wählen")
        do(find(main, "Farbe wählen", "push button"))
        speech.mark("palette: Tab")
        key("Tab", 3)
        speech.mark("pick cell 107 (row 17, column 5)")
        do(find(window(PALETTE), "Farbpalette", "table", "panel").getChildAtIndex(107))
        speech.mark("press Info")
        do(find(main, "Info", "push button"), pause=5)
        speech.mark("About: Tab")
        key("Tab", 3)
        speech.mark("Escape")
        key("Escape", pause=3)
        speech.mark("press Hilfe, Down three times, Escape")
        do(find(main, "Hilfe", "push button"), pause=3)
        key("Down", 3)
        key("Escape", pause=2)
        speech.mark("end")
    finally:
        app.terminate()
        app.wait(5)


def to_utf8(path):
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(decode(line) for line in lines))


def main(argv):
    # timeout(1) stops a hung run with SIGTERM; the program is stopped with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    if argv[1:2] == ["walk"]:
        walk(argv[2])
        return 0
    if argv[1:2] == ["check"]:
        check(argv[2], argv[3])
        return 0
    if argv[1:2] == ["utf8"]:
        to_utf8(argv[2])
        return 0
    if argv[1:2] == ["verdict"]:
        verdict(argv[2])
        return 0
    if argv[1:2] == ["summary"]:
        return summary(argv[2], int(argv[3]), argv[4])
    raise SystemExit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
