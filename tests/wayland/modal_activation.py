"""The About window keeps the keys after a click on the blocked main window, under mutter.

Run by under_mutter.sh:  modal_activation.py CHROMVIS LOG

The click on the main window is a quick one, press and release straight after each other, as a
touchpad's tap or a fast hand gives it: then the release has arrived before the toolkit hands
the activation on to the About window, and an activation asked for on the release's serial is
refused by mutter."""
import re
import time

from mutter_session import (KEY_ESC, MAP_EFFECT, QUIT_BUTTON, MainWindow, ends_on_click, fail, keyboard_with,
                            run_program, settle, twips)

RELEASE = re.compile(r"wl_pointer@\d+\.button\(\d+, \d+, \d+, 0\)")


def run(process, hands, protocol):
    main = MainWindow(hands, protocol)

    # "Info" in the side bar: picLeiste at 120, 120; lblInfo at 0, 2475 in it, 795 x 180.
    hands.move_to(*main.inside(twips(120 + 795 // 2, 120 + 2475 + 90)))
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
    hands.move_to(*main.inside(twips(180, 600)))
    settle()
    if protocol.state()[1][0] != main.surface:
        fail("the About window covers the point of the main window to be clicked")
    clicked_at = len(protocol.read())
    hands.click(hold=0)
    # The log tells what the program has handled, which on two loaded processors may be a good
    # while after mutter sent it: first the click's release, then the hand-over, which takes the
    # program and mutter a moment more. Where it fails the keyboard stays with the main window.
    protocol.wait_for(RELEASE, clicked_at, 10)
    keyboard = keyboard_with(protocol, about_surface, 10)
    hands.key(KEY_ESC)
    # Once the About window has gone, the keyboard is back with the main window.
    keyboard_with(protocol, main.surface, 10)

    # With the About window closed the main window takes clicks again: "Beenden" ends the program.
    status = ends_on_click(process, hands, main.inside(QUIT_BUTTON))
    if status is None:
        where = ("the About window" if keyboard == about_surface else
                 "the main window" if keyboard == main.surface else "no window")
        fail("after a click on the main window beneath the About window, Esc did not close the About window "
             "(the keyboard was with {}), so \"Beenden\" did nothing; the main window is wl_surface@{}, the About "
             "window wl_surface@{}, and the protocol from the click on:".format(where, main.surface, about_surface),
             protocol.since(clicked_at))
    if status != 0:
        fail("the program ended with status {}".format(status))
    print("The About window kept the keys after a click on the main window; Esc closed it.")


if __name__ == "__main__":
    run_program(run)
