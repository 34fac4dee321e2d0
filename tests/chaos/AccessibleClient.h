// Presses things in the program's windows as a screen reader does: through AT-SPI, on the
// accessibility bus of the run's own session bus, with the press actions the program offers
// (the side bar's labels, the palette's cells, the buttons, the links, the menu items).
#pragma once

#include "Action.h"

#include <string>

#include <sys/types.h>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEvent AtspiEvent;
typedef struct _AtspiEventListener AtspiEventListener;

namespace chromvis::chaos {

class AccessibleClient {
public:
    // Connects through the session bus in $DBUS_SESSION_BUS_ADDRESS; every call to the
    // program gives up after `timeoutMs`.
    explicit AccessibleClient(int timeoutMs);
    ~AccessibleClient();
    AccessibleClient(const AccessibleClient&) = delete;
    AccessibleClient& operator=(const AccessibleClient&) = delete;

    struct Outcome {
        bool pressed = false;
        std::string what;  // what was pressed ("push button Beenden"), or why nothing was
    };

    // Handles what has come from the bus: the focus events that tell which menu is open.
    void Pump();
    // In the window of the program (process `program`) that `target` names, or in its topmost
    // one, presses the one among the pressable things that `choice` picks, in the tree's order;
    // a large group (the palette's cells) counts as one, and `subChoice` picks within it.
    Outcome Press(pid_t program, Target target, int choice, int subChoice);
    // Presses the first pressable thing named `name` there, a large group's children included.
    Outcome PressNamed(pid_t program, Target target, const std::string& name);
    // Whether a menu item of an open menu has had the focus, so that its menu can be reached.
    bool KnowsOpenMenu();
    // Presses the item of that menu that `choice` picks.
    Outcome PressMenuItem(int choice);
    // Forgets the menu, once the program that showed it has ended.
    void ForgetMenu();

private:
    static void OnFocus(AtspiEvent* event, void* self);
    Outcome PressIn(pid_t program, Target target, int choice, int subChoice, const std::string& name);

    AtspiEventListener* m_listener = nullptr;
    AtspiAccessible* m_menuItem = nullptr;  // the last menu item that got the focus
};

}  // namespace chromvis::chaos
