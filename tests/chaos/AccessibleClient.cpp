/*
 * Finds windows and pressable objects of a running program in the AT-SPI tree and triggers their
 * press actions. Press and PressNamed both go through PressIn, which finds the application by
 * process id, settles on a window, gathers candidates with CollectPressable and hands one to
 * DoPress. Menus take another path: OnFocus remembers the last focused menu item in m_menuItem,
 * and PressMenuItem reaches the rest of the menu through that item's parent. OnFocus runs as the
 * main context is iterated, so KnowsOpenMenu pumps before it looks. A CallFailed raised during a
 * press is caught and becomes the text of an Outcome.
 */
#include "AccessibleClient.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <vector>

namespace chromvis::chaos {
namespace {

// Above this many pressable children a node is one choice of its own (the palette's grid).
constexpr int kGroupSize = 24;
// The tree of a window is small; this bounds a walk should the program report nonsense.
constexpr int kMaxNodes = 2000;

// Lets a unique_ptr hold a GObject reference: destroying a Node gives back one reference, and the
// object lives on while others hold it. A Node must therefore be given a reference of its own,
// which is what Share adds for borrowed pointers.
struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Node = std::unique_ptr<AtspiAccessible, Unref>;

// One more owner of `node`.
Node Share(AtspiAccessible* node) { return Node(static_cast<AtspiAccessible*>(g_object_ref(node))); }

// A call failed: the program is gone, stuck, or the object vanished.
struct CallFailed {
    std::string what;
};

// Passes `value` through when `error` is null. Otherwise the message is copied into a CallFailed
// before the GError is freed, as the text belongs to the GError, and `value` is dropped.
template <typename T>
T Checked(T value, GError* error, const char* call)
{
    if (error) {
        CallFailed failed{std::string(call) + ": " + error->message};
        g_error_free(error);
        throw failed;
    }
    return value;
}

// Takes ownership of `text` and frees it with g_free, so callers must not use the pointer again. A
// null pointer becomes an empty string.
std::string TakeString(gchar* text)
{
    std::string value = text ? text : "";
    g_free(text);
    return value;
}

int ChildCount(AtspiAccessible* node)
{
    GError* error = nullptr;
    return Checked(atspi_accessible_get_child_count(node, &error), error, "child count");
}

// The result can be an empty Node, for instance when the child went away after the count was read,
// so callers test it before use.
Node ChildAt(AtspiAccessible* node, int index)
{
    GError* error = nullptr;
    Node child(Checked(atspi_accessible_get_child_at_index(node, index, &error), error, "child"));
    return child;
}

std::string NameOf(AtspiAccessible* node)
{
    GError* error = nullptr;
    return TakeString(Checked(atspi_accessible_get_name(node, &error), error, "name"));
}

AtspiRole RoleOf(AtspiAccessible* node)
{
    GError* error = nullptr;
    return Checked(atspi_accessible_get_role(node, &error), error, "role");
}

std::string RoleNameOf(AtspiAccessible* node)
{
    GError* error = nullptr;
    return TakeString(Checked(atspi_accessible_get_role_name(node, &error), error, "role name"));
}

// An object without a state set counts as not showing, so windows and menu items in that condition
// are passed over.
bool IsShowing(AtspiAccessible* node)
{
    AtspiStateSet* states = atspi_accessible_get_state_set(node);
    if (!states) return false;
    const bool showing = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    g_object_unref(states);
    return showing;
}

// The index of the node's press action, or -1.
int PressActionOf(AtspiAccessible* node)
{
    AtspiAction* action = atspi_accessible_get_action_iface(node);
    if (!action) return -1;
    int found = -1;
    GError* error = nullptr;
    const int count = atspi_action_get_n_actions(action, &error);
    // GLib wants the error pointer to be null before it is handed to another call, so it is
    // cleared here and in the loop. A count of zero or less skips the loop and leaves -1.
    if (error) g_clear_error(&error);
    for (int i = 0; i < count && found < 0; ++i) {
        std::string name = TakeString(atspi_action_get_action_name(action, i, &error));
        if (error) g_clear_error(&error);
        // Lower-casing makes "Press" and "press" equal. The lambda takes unsigned char because
        // tolower is undefined for negative values, which bytes of UTF-8 names could give as plain
        // char. The first matching action ends the loop.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name == "press" || name == "click" || name == "activate") found = i;
    }
    g_object_unref(action);
    return found;
}

// Catches CallFailed itself and puts the failure in brackets, so it can be used to build a message
// about an object that may already be gone.
std::string Describe(AtspiAccessible* node)
{
    try {
        return RoleNameOf(node) + " \"" + NameOf(node) + "\"";
    } catch (const CallFailed& failed) {
        return "(" + failed.what + ")";
    }
}

AccessibleClient::Outcome DoPress(AtspiAccessible* node)
{
    const int index = PressActionOf(node);
    if (index < 0) return {false, Describe(node) + " offers no press action"};
    AtspiAction* action = atspi_accessible_get_action_iface(node);
    GError* error = nullptr;
    // The description is read before the action runs, since a press may close the window and take
    // the node with it.
    const std::string what = Describe(node);
    const bool done = atspi_action_do_action(action, index, &error);
    g_object_unref(action);
    if (error) {
        const std::string message = error->message;
        g_error_free(error);
        return {false, what + ": " + message};
    }
    return {done, what + (done ? "" : " refused the press")};
}

// One entry to choose from. With groupSize 0 the node itself is pressed; otherwise the node is the
// parent of that many children and one of them is pressed instead.
struct Candidate {
    Node node;
    int groupSize = 0;  // a group: choose among its children
};

// Pressable things under `root` in the tree's order; a large group is one candidate.
void CollectPressable(AtspiAccessible* root, std::vector<Candidate>& found, int& visited)
{
    // `visited` is shared by the whole recursion, so the bound holds for the walk and not for each
    // branch. Past it no node is descended into, though children of nodes already entered are
    // still tested.
    if (++visited > kMaxNodes) return;
    const int count = ChildCount(root);
    // With 24 children each is walked on its own; with 25 the node becomes a single group, its
    // children are not visited and their subtrees add nothing. Without this a big grid would crowd
    // out the few other buttons when a choice is spread over the candidates.
    if (count > kGroupSize) {
        found.push_back({Share(root), count});
        return;
    }
    for (int i = 0; i < count; ++i) {
        Node child = ChildAt(root, i);
        if (!child) continue;
        // The parent tests its children, so the root of the walk is never a candidate for its own
        // action. A pressable child comes before its descendants, and if it also has a large set
        // of children it appears twice, once alone and once as a group.
        if (PressActionOf(child.get()) >= 0) found.push_back({Share(child.get()), 0});
        CollectPressable(child.get(), found, visited);
    }
}

}  // namespace

AccessibleClient::AccessibleClient(int timeoutMs)
{
    if (atspi_init() < 0) throw std::runtime_error("cannot reach the accessibility bus");
    // Set before the first call that talks to a program, so that a stuck one cannot hold the
    // caller for longer than this.
    atspi_set_timeout(timeoutMs, timeoutMs);
    // The tree as the program has it now, not as notifications left it.
    AtspiAccessible* desktop = atspi_get_desktop(0);
    atspi_accessible_set_cache_mask(desktop, ATSPI_CACHE_NONE);
    g_object_unref(desktop);
    // The listener keeps `this` as its user data, so the object must stay at its address while
    // registered; the deleted copy operations help to keep that so.
    m_listener = atspi_event_listener_new(&AccessibleClient::OnFocus, this, nullptr);
    GError* error = nullptr;
    if (!atspi_event_listener_register(m_listener, "object:state-changed:focused", &error)) {
        const std::string message = error ? error->message : "unknown";
        g_clear_error(&error);
        throw std::runtime_error("cannot listen for focus events: " + message);
    }
}

AccessibleClient::~AccessibleClient()
{
    // The held references and the registration are given up before atspi_exit, because releasing
    // them still needs the library.
    ForgetMenu();
    if (m_listener) {
        atspi_event_listener_deregister(m_listener, "object:state-changed:focused", nullptr);
        g_object_unref(m_listener);
    }
    atspi_exit();
}

void AccessibleClient::OnFocus(AtspiEvent* event, void* self)
{
    auto* client = static_cast<AccessibleClient*>(self);
    // A state-changed event carries a nonzero detail1 when the state is gained and zero when it is
    // lost, so only gaining the focus counts.
    if (event->detail1 && event->source) {
        GError* error = nullptr;
        const AtspiRole role = atspi_accessible_get_role(event->source, &error);
        if (error) {
            g_clear_error(&error);
        } else if (role == ATSPI_ROLE_MENU_ITEM || role == ATSPI_ROLE_CHECK_MENU_ITEM ||
                   role == ATSPI_ROLE_RADIO_MENU_ITEM) {
            // ForgetMenu gives back the earlier item first. The event still holds its source, so
            // this is sound even when the same item gets the focus again. The new reference is
            // needed because the event is freed below.
            client->ForgetMenu();
            client->m_menuItem = static_cast<AtspiAccessible*>(g_object_ref(event->source));
        }
    }
    // The callback owns the event and must free it on every path, including those that ignore it.
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void AccessibleClient::Pump()
{
    // FALSE keeps the iteration from blocking, so this returns once nothing is pending. The limit
    // of 1000 stops a steady flood of events from holding the caller here.
    for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

AccessibleClient::Outcome AccessibleClient::Press(pid_t program, Target target, int choice, int subChoice)
{
    // The empty name tells PressIn to select by the two numbers.
    return PressIn(program, target, choice, subChoice, "");
}

AccessibleClient::Outcome AccessibleClient::PressNamed(pid_t program, Target target, const std::string& name)
{
    // `name` must not be empty, or PressIn would go by choice 0 and press the first candidate.
    return PressIn(program, target, 0, 0, name);
}

AccessibleClient::Outcome AccessibleClient::PressIn(pid_t program, Target target, int choice, int subChoice,
                                                    const std::string& name)
{
    try {
        Node app;
        AtspiAccessible* desktop = atspi_get_desktop(0);
        const int apps = ChildCount(desktop);
        for (int i = 0; i < apps && !app; ++i) {
            Node each = ChildAt(desktop, i);
            if (!each) continue;
            GError* error = nullptr;
            const guint pid = atspi_accessible_get_process_id(each.get(), &error);
            // An entry whose process id cannot be read is skipped, so one broken application does
            // not hide the one being sought.
            if (error) {
                g_clear_error(&error);
                continue;
            }
            if (pid_t(pid) == program) app = std::move(each);
        }
        g_object_unref(desktop);
        if (!app) return {false, "the program is not in the accessibility tree"};

        // The window the target names; the topmost is a message box before a dialog before the
        // main window, the last of each kind.
        Node chosen, message, dialog, main;
        const int windows = ChildCount(app.get());
        for (int i = 0; i < windows; ++i) {
            Node window = ChildAt(app.get(), i);
            if (!window || !IsShowing(window.get())) continue;
            const std::string title = NameOf(window.get());
            const AtspiRole role = RoleOf(window.get());
            // Adds an owner instead of moving, since the same window may go into both its kind's
            // slot and `chosen`. Each later match replaces the earlier one, which leaves the last.
            const auto take = [&window](Node& slot) { slot = Share(window.get()); };
            // This test must come before the one for the main window, because a dialog titled
            // "Chromvis" shares its title and would otherwise be taken for it.
            if (role == ATSPI_ROLE_ALERT || (role == ATSPI_ROLE_DIALOG && title == "Chromvis")) {
                take(message);
                if (target == Target::Message) take(chosen);
            } else if (title == "Farbe auswählen" || title == "Info über Chromvis") {
                take(dialog);
                if ((target == Target::Palette && title == "Farbe auswählen") ||
                    (target == Target::About && title == "Info über Chromvis"))
                    take(chosen);
            } else if (title == "Chromvis") {
                take(main);
                if (target == Target::Main) take(chosen);
            }
        }
        // Reached for Target::Top, for targets that have no branch above, and when the named
        // window is not showing. A press then goes to the topmost window instead of failing.
        if (!chosen) chosen = std::move(message ? message : dialog ? dialog : main);
        if (!chosen) return {false, "no window of the program is showing"};

        std::vector<Candidate> candidates;
        int visited = 0;
        CollectPressable(chosen.get(), candidates, visited);
        if (candidates.empty()) return {false, "nothing to press in " + Describe(chosen.get())};
        if (!name.empty()) {
            for (const Candidate& each : candidates) {
                // Names are compared exactly, case included. For a group only its direct children
                // are compared, not the group node itself.
                if (each.groupSize == 0) {
                    if (NameOf(each.node.get()) == name) return DoPress(each.node.get());
                    continue;
                }
                for (int i = 0; i < each.groupSize; ++i) {
                    Node child = ChildAt(each.node.get(), i);
                    if (child && NameOf(child.get()) == name) return DoPress(child.get());
                }
            }
            return {false, "nothing named \"" + name + "\" to press in " + Describe(chosen.get())};
        }
        // Spreads the choice evenly over the candidates: with 5 of them, a choice of half
        // kChoiceRange gives index 2. The index stays below the size because a choice is less than
        // kChoiceRange.
        Candidate& pick = candidates[std::size_t(choice) * candidates.size() / kChoiceRange];
        if (pick.groupSize == 0) return DoPress(pick.node.get());
        Node child = ChildAt(pick.node.get(), subChoice * pick.groupSize / kChoiceRange);
        if (!child) return {false, "a child of " + Describe(pick.node.get()) + " vanished"};
        return DoPress(child.get());
    } catch (const CallFailed& failed) {
        return {false, failed.what};
    }
}

bool AccessibleClient::KnowsOpenMenu()
{
    // Handles waiting focus events first, so that a menu opened a moment ago is known. An item
    // that is no longer showing means its menu has closed, though the reference is kept until
    // ForgetMenu or the next focused item.
    Pump();
    return m_menuItem && IsShowing(m_menuItem);
}

AccessibleClient::Outcome AccessibleClient::PressMenuItem(int choice)
{
    if (!KnowsOpenMenu()) return {false, "no open menu has shown an item"};
    try {
        GError* error = nullptr;
        Node menu(Checked(atspi_accessible_get_parent(m_menuItem, &error), error, "parent"));
        if (!menu) return {false, "the menu item has no menu"};
        const int count = ChildCount(menu.get());
        if (count <= 0) return {false, "the menu is empty"};
        // Picks among all children of the menu: with 8 of them, a choice of a quarter of
        // kChoiceRange gives index 2. A child without a press action can be picked too, and
        // DoPress then reports that.
        Node item = ChildAt(menu.get(), choice * count / kChoiceRange);
        if (!item) return {false, "a menu item vanished"};
        return DoPress(item.get());
    } catch (const CallFailed& failed) {
        return {false, failed.what};
    }
}

void AccessibleClient::ForgetMenu()
{
    // Clearing the pointer makes a second call harmless, which matters as the destructor, OnFocus
    // and outside callers all come here.
    if (m_menuItem) g_object_unref(m_menuItem);
    m_menuItem = nullptr;
}

}  // namespace chromvis::chaos
