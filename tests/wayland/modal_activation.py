"""The About window keeps the keys after a click on the blocked main window, under mutter.

Run by modal_activation_under_mutter.sh, with WAYLAND_DISPLAY and the session bus of a private
headless mutter:  modal_activation.py CHROMVIS LOG

The pointer and the keyboard are mutter's own virtual devices, from its remote-desktop interface,
so that each press reaches the program as a user's does. Wayland tells no program where its
windows are; the program's protocol log (WAYLAND_DEBUG) says on which of its surfaces, and where
on it, the pointer came, from which the windows' places follow.

The click on the main window is a quick one, press and release straight after each other, as a
touchpad's tap or a fast hand gives it: then the release has arrived before the toolkit hands
the activation on to the About window, and an activation asked for on the release's serial is
refused by mutter."""
import os
import re
import subprocess
import sys
import time

from gi.repository import Gio, GLib

BTN_LEFT = 0x110  # evdev codes, as the remote-desktop interface takes them
KEY_ESC = 1
KEY_LEFTSHIFT = 42
SCREEN = (1280, 800)
# Longer than the zoom with which mutter's default plugin maps a window.
MAP_EFFECT = 1.0


def fail(message, details=""):
    print("FAIL: " + message, file=sys.stderr)
    if details:
        print(details, file=sys.stderr, end="")
    sys.exit(1)


def twips(x, y):
    """A window's inside point in pixels, from twips (15 to the pixel)."""
    return x // 15, y // 15


class Hands:
    """mutter's virtual pointer and keyboard. Absolute motion goes by a screen cast's stream,
    which needs PipeWire; the pointer moves relatively instead, first pushed into the screen's top
    left corner and moved from there."""

    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        self.session = self.call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                                 "CreateSession").unpack()[0]
        self.call(self.session, "org.gnome.Mutter.RemoteDesktop.Session", "Start")
        self.position = None
        # mutter makes each virtual device at its first event, which moves or presses nothing:
        # both are made here, before the program is there to see a device come.
        self.notify("NotifyPointerMotionRelative", "(dd)", 0.0, 0.0)
        self.key(KEY_LEFTSHIFT)
        time.sleep(0.2)

    def call(self, path, interface, method, signature=None, args=()):
        parameters = GLib.Variant(signature, args) if signature else None
        return self.bus.call_sync("org.gnome.Mutter.RemoteDesktop", path, interface, method, parameters,
                                  None, Gio.DBusCallFlags.NONE, 5000, None)

    def notify(self, method, signature, *args):
        self.call(self.session, "org.gnome.Mutter.RemoteDesktop.Session", method, signature, args)

    def move_to(self, x, y):
        if self.position is None:
            self.notify("NotifyPointerMotionRelative", "(dd)", -2.0 * SCREEN[0], -2.0 * SCREEN[1])
            self.position = (0, 0)
        self.notify("NotifyPointerMotionRelative", "(dd)", float(x - self.position[0]), float(y - self.position[1]))
        self.position = (x, y)

    def click(self, hold=0.05):
        self.notify("NotifyPointerButton", "(ib)", BTN_LEFT, True)
        time.sleep(hold)
        self.notify("NotifyPointerButton", "(ib)", BTN_LEFT, False)

    def key(self, code):
        self.notify("NotifyKeyboardKeycode", "(ub)", code, True)
        time.sleep(0.05)
        self.notify("NotifyKeyboardKeycode", "(ub)", code, False)

    def stop(self):
        self.notify("Stop", None)


class ProtocolLog:
    """What the program's Wayland client library logs: which surface is the toplevel of which
    title, where the pointer came on a surface, and which surface has the keyboard."""

    def __init__(self, path):
        self.path = path

    def read(self):
        with open(self.path, encoding="utf-8", errors="replace") as log:
            return log.read()

    def inside_offset(self, title):
        """Where the inside of the fixed-size window of `title` lies in its surface: the size it
        gives as its least is its inside, the window's geometry holds Qt's decoration around it
        too, where there is one, as wide on the left, the right and the bottom, the rest above."""
        xdg_surfaces, sizes, geometries = {}, {}, {}
        for line in self.read().splitlines():
            if m := re.search(r"xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@(\d+)\)", line):
                xdg_surfaces[m[2]] = m[1]
            elif m := re.search(r"xdg_toplevel@(\d+)\.set_min_size\((\d+), (\d+)\)", line):
                sizes[m[1]] = (int(m[2]), int(m[3]))
            elif m := re.search(r"xdg_surface@(\d+)\.set_window_geometry\(0, 0, (\d+), (\d+)\)", line):
                geometries[m[1]] = (int(m[2]), int(m[3]))
            elif m := re.search(r'xdg_toplevel@(\d+)\.set_title\("(.*)"\)', line):
                if m[2] == title:
                    toplevel = m[1]
        inside, outside = sizes[toplevel], geometries[xdg_surfaces[toplevel]]
        border = (outside[0] - inside[0]) // 2
        return border, outside[1] - inside[1] - border

    def since(self, offset):
        """The presses, the keyboard's comings and the activation requests logged from `offset` on."""
        wanted = re.compile(r"wl_pointer@\d+\.button|wl_keyboard@\d+\.(enter|leave|key)\(|set_serial|activate\(")
        return "".join(line + "\n" for line in self.read()[offset:].splitlines() if wanted.search(line))

    def state(self):
        xdg_surfaces, toplevels, titled = {}, {}, {}
        pointer = (None, 0.0, 0.0)
        keyboard = None
        for line in self.read().splitlines():
            if m := re.search(r"get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\)", line):
                xdg_surfaces[m[1]] = m[2]
            elif m := re.search(r"xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@(\d+)\)", line):
                toplevels[m[2]] = xdg_surfaces.get(m[1])
            elif m := re.search(r'xdg_toplevel@(\d+)\.set_title\("(.*)"\)', line):
                titled[m[2]] = toplevels.get(m[1])
            elif m := re.search(r"wl_pointer@\d+\.enter\(\d+, wl_surface@(\d+), ([-\d.]+), ([-\d.]+)\)", line):
                pointer = (m[1], float(m[2]), float(m[3]))
            elif m := re.search(r"wl_pointer@\d+\.motion\(\d+, ([-\d.]+), ([-\d.]+)\)", line):
                pointer = (pointer[0], float(m[1]), float(m[2]))
            elif re.search(r"wl_pointer@\d+\.leave\(", line):
                pointer = (None, 0.0, 0.0)
            elif m := re.search(r"wl_keyboard@\d+\.enter\(\d+, wl_surface@(\d+),", line):
                keyboard = m[1]
            elif re.search(r"wl_keyboard@\d+\.leave\(", line):
                keyboard = None
        return titled, pointer, keyboard

    def surface_titled(self, title, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            surface = self.state()[0].get(title)
            if surface:
                return surface
            time.sleep(0.1)
        return None


def main():
    program, log_path = sys.argv[1], sys.argv[2]
    env = dict(os.environ, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="1")
    env.pop("DISPLAY", None)
    hands = Hands()
    with open(log_path, "w") as log:
        process = subprocess.Popen([program], env=env, stdout=log, stderr=log)
    protocol = ProtocolLog(log_path)
    try:
        run(process, hands, protocol)
    finally:
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        hands.stop()


def pointer_on(hands, protocol, surface, x, y):
    """Where on `surface` the pointer is when moved to (x, y) on the screen from the corner, as
    the pointer's entry on the surface says it; None when it does not come on that surface."""
    hands.position = None
    hands.move_to(x, y)
    time.sleep(0.1)
    on, local_x, local_y = protocol.state()[1]
    return (local_x, local_y) if on == surface else None


def locate(hands, protocol, surface):
    """The screen position of `surface`'s top left corner. mutter's default plugin zooms each
    window in as it maps: the pointer's place on the window counts once it holds still."""
    deadline = time.monotonic() + 30
    hit, last = None, None
    while time.monotonic() < deadline:
        if not hit:
            for y in range(50, SCREEN[1], 100):
                for x in range(50, SCREEN[0], 100):
                    if pointer_on(hands, protocol, surface, x, y):
                        hit = (x, y)
                        break
                if hit:
                    break
            continue
        local = pointer_on(hands, protocol, surface, *hit)
        if not local:
            hit, last = None, None
            continue
        if local == last and all(value.is_integer() for value in local):
            return hit[0] - int(local[0]), hit[1] - int(local[1])
        last = local
        time.sleep(0.3)
    fail("the pointer found the main window nowhere on the screen, or it did not hold still")


RELEASE = re.compile(r"wl_pointer@\d+\.button\(\d+, \d+, \d+, 0\)")


def keyboard_with(protocol, surface, timeout):
    """Waits up to `timeout` seconds for the keyboard to be on `surface`; the surface it is on."""
    deadline = time.monotonic() + timeout
    while protocol.state()[2] != surface and time.monotonic() < deadline:
        time.sleep(0.05)
    return protocol.state()[2]


def settle():
    time.sleep(0.3)


def run(process, hands, protocol):
    main_surface = protocol.surface_titled("Chromvis", 30)
    if not main_surface:
        fail("the main window did not come up within 30 s")
    origin = locate(hands, protocol, main_surface)

    offset = protocol.inside_offset("Chromvis")

    def inside(point):
        return origin[0] + offset[0] + point[0], origin[1] + offset[1] + point[1]

    # "Info" in the side bar: picLeiste at 120, 120; lblInfo at 0, 2475 in it, 795 x 180.
    hands.move_to(*inside(twips(120 + 795 // 2, 120 + 2475 + 90)))
    settle()
    hands.click()
    about_surface = protocol.surface_titled("Info über Chromvis", 10)
    if not about_surface:
        fail("a click on \"Info\" opened no About window")
    # Its zoom over, before a click beside it.
    time.sleep(MAP_EFFECT)
    if protocol.state()[2] != about_surface:
        fail("the About window did not get the keyboard as it opened")

    # The main window's side bar, left of where mutter keeps the About window over its parent.
    hands.move_to(*inside(twips(180, 600)))
    settle()
    if protocol.state()[1][0] != main_surface:
        fail("the About window covers the point of the main window to be clicked")
    clicked_at = len(protocol.read())
    hands.click(hold=0)
    # The log tells what the program has handled, which on two loaded processors may be a good
    # while after mutter sent it: first the click's release, then the hand-over, which takes the
    # program and mutter a moment more. Where it fails the keyboard stays with the main window.
    deadline = time.monotonic() + 10
    while not RELEASE.search(protocol.read()[clicked_at:]) and time.monotonic() < deadline:
        time.sleep(0.05)
    keyboard = keyboard_with(protocol, about_surface, 10)
    hands.key(KEY_ESC)
    # Once the About window has gone, the keyboard is back with the main window.
    keyboard_with(protocol, main_surface, 10)

    # With the About window closed the main window takes clicks again: "Beenden" ends the program.
    hands.move_to(*inside(twips(1080 + 1215 // 2, 4590 + 350 // 2)))
    settle()
    hands.click()
    try:
        status = process.wait(15)
    except subprocess.TimeoutExpired:
        where = "the About window" if keyboard == about_surface else "the main window" if keyboard == main_surface else "no window"
        fail("after a click on the main window beneath the About window, Esc did not close the About window "
             "(the keyboard was with {}), so \"Beenden\" did nothing; the main window is wl_surface@{}, the About "
             "window wl_surface@{}, and the protocol from the click on:".format(where, main_surface, about_surface),
             protocol.since(clicked_at))
    if status != 0:
        fail("the program ended with status {}".format(status))
    print("The About window kept the keys after a click on the main window; Esc closed it.")


if __name__ == "__main__":
    main()
