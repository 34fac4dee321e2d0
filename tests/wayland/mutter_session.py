"""The real program under a private headless mutter, worked as a user's hands work it.

Shared by the scripts that under_mutter.sh runs, with WAYLAND_DISPLAY and the session bus of that
mutter. The pointer and the keyboard are mutter's own virtual devices, from its remote-desktop
interface, so that each press reaches the program as a user's does. Wayland tells no program where
its windows are; the program's protocol log (WAYLAND_DEBUG) says on which of its surfaces, and
where on it, the pointer came, from which the windows' places follow."""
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


# The presses, the keyboard's comings and the activation requests.
INPUT_AND_ACTIVATION = re.compile(r"wl_pointer@\d+\.button|wl_keyboard@\d+\.(enter|leave|key)\(|set_serial|activate\(")


class ProtocolLog:
    """What the program's Wayland client library logs: which surface is the toplevel of which
    title, where the pointer came on a surface, and which surface has the keyboard."""

    def __init__(self, path):
        self.path = path

    def read(self):
        with open(self.path, encoding="utf-8", errors="replace") as log:
            return log.read()

    def sizes(self, title):
        """The fixed-size window of `title`: the size it gives as its least, which is its inside,
        and its window geometry, which holds Qt's decoration around it too, where there is one."""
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
        return sizes[toplevel], geometries[xdg_surfaces[toplevel]]

    def inside_offset(self, title):
        """Where the inside of the window of `title` lies in its surface: a decoration is as wide
        on the left, the right and the bottom, the rest is above."""
        inside, outside = self.sizes(title)
        border = (outside[0] - inside[0]) // 2
        return border, outside[1] - inside[1] - border

    def since(self, offset, wanted=INPUT_AND_ACTIVATION):
        """The lines logged from `offset` on that match `wanted`."""
        return "".join(line + "\n" for line in self.read()[offset:].splitlines() if wanted.search(line))

    def wait_for(self, wanted, offset, timeout):
        """Waits up to `timeout` seconds for a line matching `wanted` from `offset` on; whether it came."""
        deadline = time.monotonic() + timeout
        while not wanted.search(self.read()[offset:]):
            if time.monotonic() >= deadline:
                return False
            time.sleep(0.05)
        return True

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


def keyboard_with(protocol, surface, timeout):
    """Waits up to `timeout` seconds for the keyboard to be on `surface`; the surface it is on."""
    deadline = time.monotonic() + timeout
    while protocol.state()[2] != surface and time.monotonic() < deadline:
        time.sleep(0.05)
    return protocol.state()[2]


def settle():
    time.sleep(0.3)


class MainWindow:
    """The program's main window as it was found on the screen: its surface, its surface's top
    left corner, and where a point of its inside is on the screen."""

    def __init__(self, hands, protocol):
        self.surface = protocol.surface_titled("Chromvis", 30)
        if not self.surface:
            fail("the main window did not come up within 30 s")
        self.origin = locate(hands, protocol, self.surface)
        self.offset = protocol.inside_offset("Chromvis")

    def inside(self, point):
        return self.origin[0] + self.offset[0] + point[0], self.origin[1] + self.offset[1] + point[1]


# "Beenden" in the main window: cmdEnde at 1080, 4590, 1215 x 350.
QUIT_BUTTON = twips(1080 + 1215 // 2, 4590 + 350 // 2)


def ends_on_click(process, hands, point, timeout=15):
    """Clicks at `point` on the screen; the program's exit status if it ends within `timeout`
    seconds, else None."""
    hands.move_to(*point)
    settle()
    hands.click()
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        return None


def run_program(check):
    """Starts the program named on the command line on Wayland, logging its protocol to the file
    named after it, and runs `check(process, hands, protocol)`; ends the program if it is left."""
    program, log_path = sys.argv[1], sys.argv[2]
    env = dict(os.environ, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="1")
    env.pop("DISPLAY", None)
    hands = Hands()
    with open(log_path, "w") as log:
        process = subprocess.Popen([program], env=env, stdout=log, stderr=log)
    protocol = ProtocolLog(log_path)
    try:
        check(process, hands, protocol)
    finally:
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        hands.stop()
