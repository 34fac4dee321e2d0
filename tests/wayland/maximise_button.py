"""The fixed-size main window stays as it is after a click on the maximise button, under mutter.

Run by under_mutter.sh:  maximise_button.py CHROMVIS LOG

Under mutter, Qt draws the title bar itself, and its maximise button asks the compositor to
maximise whatever the window's sizes; mutter does so, and the main window, which keeps its size,
jumped into the screen's top left corner."""
import os
import re
import sys
import time

from mutter_session import MAP_EFFECT, QUIT_BUTTON, MainWindow, ends_on_click, fail, locate, run_program, settle

# Qt's title bar: 30 px high, its buttons 18 px wide and 5 px apart, the last one 8 px from the
# window's right edge; maximise is the second from the right.
TITLE_BAR_HEIGHT = 30
BUTTON_WIDTH, BUTTON_SPACING, BUTTONS_RIGHT_MARGIN = 18, 5, 8

ASKED_TO_MAXIMISE = re.compile(r"xdg_toplevel@\d+\.set_maximized\(")
STATE_REQUESTS = re.compile(r"xdg_toplevel@\d+\.(set_maximized|unset_maximized)\(|xdg_toplevel@\d+\.configure\(")


def maximise_button(geometry_width):
    """The middle of the maximise button in a window geometry `geometry_width` wide."""
    return (geometry_width - BUTTONS_RIGHT_MARGIN - BUTTON_WIDTH - BUTTON_SPACING - BUTTON_WIDTH // 2,
            TITLE_BAR_HEIGHT // 2)


def run(process, hands, protocol):
    main = MainWindow(hands, protocol)
    if main.origin == (0, 0):
        fail("mutter put the main window into the screen's top left corner, where a maximised one would be")

    inside, geometry = protocol.sizes("Chromvis")
    if geometry == inside:
        # Qt 6.4 draws its title bar only with a client buffer integration, which the sanitized
        # run turns off so that no OpenGL driver is loaded: no button, nothing to check.
        print("SKIP: the main window has no title bar of Qt's own (QT_WAYLAND_CLIENT_BUFFER_INTEGRATION={}), so "
              "no maximise button".format(os.environ.get("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "")), file=sys.stderr)
        sys.exit(77)
    button = maximise_button(geometry[0])
    clicked_at = len(protocol.read())
    hands.move_to(main.origin[0] + button[0], main.origin[1] + button[1])
    settle()
    hands.click()
    if not protocol.wait_for(ASKED_TO_MAXIMISE, clicked_at, 10):
        fail("a click on the maximise button of the title bar asked mutter for nothing; the protocol from the "
             "click on:", protocol.since(clicked_at, STATE_REQUESTS))
    # mutter's answer, the program's, and mutter's to that.
    time.sleep(2 * MAP_EFFECT)

    origin = locate(hands, protocol, main.surface)
    if origin != main.origin:
        fail("after a click on the maximise button the main window's top left corner went from {} to {}; "
             "the protocol from the click on:".format(main.origin, origin), protocol.since(clicked_at, STATE_REQUESTS))
    # Still the window it was: "Beenden" where it was ends the program.
    status = ends_on_click(process, hands, main.inside(QUIT_BUTTON))
    if status is None:
        fail("after a click on the maximise button, \"Beenden\" did not end the program")
    if status != 0:
        fail("the program ended with status {}".format(status))
    print("The main window stayed where it was after a click on the maximise button.")


if __name__ == "__main__":
    run_program(run)
