/*
 * Acts as a separate client on an X display: it watches windows come and go, reads their
 * properties, geometry and pixels, fakes pointer and key input through XTEST, and sends close
 * requests and pings. WaitForEvent is the centre: it passes raw events to Take, which turns the
 * interesting ones into Event values and answers clipboard requests on the way. Text given to
 * SetClipboard is therefore served only while a caller is waiting for events. Queries share the
 * same connection, and their replies refresh m_arrivedMs, the time stamped on events taken
 * afterwards.
 */
#include "tests/support/XClient.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <poll.h>

namespace {

// Both are looked up through FindKeycode, so the keyboard mapping must have them at the unshifted
// level of some key.
constexpr uint32_t kControlKeysym = 0xffe3;
constexpr uint32_t kShiftKeysym = 0xffe1;

}  // namespace

// The clock is monotonic, so setting the system time does not move a deadline. Deadlines given to
// the waiting methods must come from this same clock. Two seconds and 500000 ns give 2000.5.
double NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

XClient::XClient(const char* display)
{
    // xcb_connect hands back a connection object even when it fails, so the error has to be asked
    // for, and the object released in that case too.
    m_connection = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        throw Error(std::string("cannot connect to the X display ") + (display ? display : "in $DISPLAY"));
    }
    // The first screen's root serves for all that follows: event selection, stacking, coordinates
    // and pixels.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // The destructor does not run for an object whose constructor throws, so the connection is
    // closed in the handler.
    try {
        m_utf8String = InternAtom("UTF8_STRING");
        m_netWmName = InternAtom("_NET_WM_NAME");
        m_netWmPid = InternAtom("_NET_WM_PID");
        m_wmProtocols = InternAtom("WM_PROTOCOLS");
        m_wmDeleteWindow = InternAtom("WM_DELETE_WINDOW");
        m_netWmPing = InternAtom("_NET_WM_PING");
        m_netCloseWindow = InternAtom("_NET_CLOSE_WINDOW");
        m_clipboard = InternAtom("CLIPBOARD");
        m_targets = InternAtom("TARGETS");
        m_text = InternAtom("TEXT");
        m_textPlain = InternAtom("text/plain");
        m_textPlainUtf8 = InternAtom("text/plain;charset=utf-8");
        // Qt answers a ping to the root with StructureNotify as the mask, not SubstructureNotify.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // The checked form waits for the server's verdict, so the selection is in force when the
        // constructor returns and windows made after that are reported.
        if (xcb_generic_error_t* error = xcb_request_check(
                m_connection, xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask))) {
            std::free(error);
            throw Error("cannot select SubstructureNotify on the root window");
        }
    } catch (...) {
        xcb_disconnect(m_connection);
        throw;
    }
}

XClient::~XClient() { xcb_disconnect(m_connection); }

// The input methods do not look for the extension themselves, so this belongs before the first of
// them.
void XClient::RequireXTest()
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_connection, &xcb_test_id);
    if (!ext || !ext->present) throw Error("the X server has no XTEST extension");
}

// Gives the next event that Take keeps, or nothing once the deadline has passed. Events that Take
// ignores do not extend the wait. The queue is emptied before the clock is looked at, so a
// deadline already past still yields an event that is queued.
std::optional<XClient::Event> XClient::WaitForEvent(double deadlineMs)
{
    for (;;) {
        // While waiting for a reply, xcb may already have read events from the socket into its own
        // queue. poll would not see those and could sleep until the deadline with an event at
        // hand.
        while (xcb_generic_event_t* raw = xcb_poll_for_queued_event(m_connection))
            if (std::optional<Event> event = Take(raw)) return event;
        const double left = deadlineMs - NowMs();
        if (left <= 0) return std::nullopt;
        pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        // The time is rounded up: with 0.4 ms left, a plain conversion would give 0 and the loop
        // would spin without sleeping.
        const int ready = poll(&fd, 1, int(left) + 1);
        m_arrivedMs = NowMs();
        // An interrupted poll is no failure; the loop comes round and works out the remaining time
        // afresh.
        if (ready < 0 && errno != EINTR) throw Error("poll failed");
        if (xcb_connection_has_error(m_connection)) throw Error("lost the X display");
        // One wake-up may bring several events. This takes the first, and the others wait in xcb's
        // queue for the loop above or for the next call.
        if (xcb_generic_event_t* raw = xcb_poll_for_event(m_connection))
            if (std::optional<Event> event = Take(raw)) return event;
    }
}

// This lasts until the deadline even when nothing arrives, and clipboard requests are still
// answered meanwhile.
void XClient::DropEventsUntil(double deadlineMs)
{
    while (WaitForEvent(deadlineMs)) {
    }
}

// Each kept event starts the interval again. With 100 ms and events at 80 and 150, it returns at
// about 250. A display that never falls quiet keeps it here.
void XClient::WaitForQuiet(int ms)
{
    while (WaitForEvent(NowMs() + ms)) {
    }
}

// Other events that arrive before the awaited one are used up and lost to later waits.
bool XClient::WaitForUnmap(xcb_window_t window, double deadlineMs)
{
    while (std::optional<Event> event = WaitForEvent(deadlineMs))
        if (event->type == XCB_UNMAP_NOTIFY && event->window == window) return true;
    return false;
}

std::string XClient::GetTitle(xcb_window_t window)
{
    // The UTF-8 title goes first, and the older WM_NAME is read only when that is missing or
    // empty.
    std::string title = GetProperty(window, m_netWmName, m_utf8String);
    return title.empty() ? GetProperty(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : title;
}

bool XClient::HasWindowManager()
{
    // The property counts only if it holds exactly one window id, which is four bytes.
    return GetProperty(m_root, InternAtom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).size() == sizeof(xcb_window_t);
}

std::optional<pid_t> XClient::GetPid(xcb_window_t window)
{
    const std::string value = GetProperty(window, m_netWmPid, XCB_ATOM_CARDINAL);
    uint32_t pid = 0;
    // A window that does not state its process gives an empty value and so no pid. The bytes are
    // copied out because a string's buffer is not typed as an integer.
    if (value.size() != sizeof pid) return std::nullopt;
    std::memcpy(&pid, value.data(), sizeof pid);
    return pid_t(pid);
}

std::pair<int, int> XClient::GetOrigin(xcb_window_t window)
{
    // The window's own corner (0, 0) is translated to the root, because its geometry is relative
    // to its parent, which may be a window manager's frame.
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
    NoteReplied();
    if (!reply) throw Error("cannot find where a window is");
    const std::pair<int, int> origin{reply->dst_x, reply->dst_y};
    std::free(reply);
    return origin;
}

std::pair<int, int> XClient::GetSize(xcb_window_t window)
{
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window),
                                                             nullptr);
    NoteReplied();
    if (!reply) throw Error("cannot find how large a window is");
    // Width and height are those of the inside, without the X border.
    const std::pair<int, int> size{reply->width, reply->height};
    std::free(reply);
    return size;
}

std::optional<XClient::WindowState> XClient::GetState(xcb_window_t window)
{
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), &error);
    NoteReplied();
    std::free(error);
    // A window that has gone is an ordinary answer here, unlike in GetOrigin and GetSize, which
    // throw.
    if (!reply) return std::nullopt;
    // Viewable means that the window and its ancestors are mapped, so a mapped window in an
    // unmapped frame does not count.
    const WindowState state{reply->map_state == XCB_MAP_STATE_VIEWABLE, reply->override_redirect != 0};
    std::free(reply);
    return state;
}

xcb_window_t XClient::GetTransientFor(xcb_window_t window)
{
    const std::string value = GetProperty(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    xcb_window_t owner = XCB_NONE;
    if (value.size() == sizeof owner) std::memcpy(&owner, value.data(), sizeof owner);
    return owner;
}

// The list runs from the bottom window to the top one. It holds the root's direct children, so a
// framed client appears through its frame; GetTopLevelOf finds that entry.
std::vector<xcb_window_t> XClient::GetStacking()
{
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
    NoteReplied();
    if (!reply) throw Error("cannot list the windows");
    const xcb_window_t* children = xcb_query_tree_children(reply);
    // The children lie inside the reply's memory and must be copied before it is freed.
    std::vector<xcb_window_t> stacking(children, children + xcb_query_tree_children_length(reply));
    std::free(reply);
    return stacking;
}

// Climbs from parent to parent until the parent is the root. For a client in one frame, the first
// query gives the frame, the second gives the root, and the frame is returned. A window that has
// gone, the root itself or a deeper nesting than the limit gives XCB_NONE.
xcb_window_t XClient::GetTopLevelOf(xcb_window_t window)
{
    // A window manager puts a client into a frame or two; a few steps up reach the root.
    for (int depth = 0; depth < 8 && window != XCB_NONE; ++depth) {
        xcb_generic_error_t* error = nullptr;
        xcb_query_tree_reply_t* reply = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window),
                                                             &error);
        NoteReplied();
        std::free(error);
        if (!reply) return XCB_NONE;
        const xcb_window_t parent = reply->parent;
        std::free(reply);
        if (parent == m_root) return window;
        window = parent;
    }
    return XCB_NONE;
}

xcb_window_t XClient::GetUnderPointer()
{
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root),
                                                               nullptr);
    NoteReplied();
    if (!reply) throw Error("cannot find the pointer");
    // This is the root's direct child, possibly a frame, so it compares with GetTopLevelOf rather
    // than with a client's window. Over the bare root it is XCB_NONE.
    const xcb_window_t child = reply->child;
    std::free(reply);
    return child;
}

XClient::Rgb XClient::GetPixel(int x, int y)
{
    // Reading from the root gives what is shown on the screen at that point, whichever window it
    // belongs to.
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        m_connection, xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(x), int16_t(y), 1, 1, ~0u),
        nullptr);
    NoteReplied();
    if (!reply || xcb_get_image_data_length(reply) < 3) {
        std::free(reply);
        throw Error("cannot read the screen");
    }
    const uint8_t* bgr = xcb_get_image_data(reply);
    // The bytes are read in the order blue, green, red, which fits a little-endian server with
    // eight bits per colour.
    const Rgb rgb{bgr[2], bgr[1], bgr[0]};
    std::free(reply);
    return rgb;
}

void XClient::MovePointer(int x, int y)
{
    // Detail 0 makes the coordinates absolute on the given root; 1 would make them relative.
    FakeInput(XCB_MOTION_NOTIFY, 0, m_root, x, y);
    // FakeInput only queues its request, so without the flush the movement could stay in xcb's
    // buffer.
    xcb_flush(m_connection);
}

void XClient::Click(uint8_t button)
{
    FakeInput(XCB_BUTTON_PRESS, button);
    FakeInput(XCB_BUTTON_RELEASE, button);
    xcb_flush(m_connection);
}

// The button stays down for the whole display until ReleaseButton, which allows a drag with
// MovePointer in between.
void XClient::PressButton(uint8_t button)
{
    FakeInput(XCB_BUTTON_PRESS, button);
    xcb_flush(m_connection);
}

void XClient::ReleaseButton(uint8_t button)
{
    FakeInput(XCB_BUTTON_RELEASE, button);
    xcb_flush(m_connection);
}

void XClient::PressKey(uint32_t keysym, bool withControl)
{
    PressChord(withControl ? std::vector<uint32_t>{kControlKeysym} : std::vector<uint32_t>{}, keysym);
}

// All keycodes are found before the first event is sent, so a missing key throws without leaving a
// modifier held down. Control with a shifted key goes out as Control down, Shift down, key down,
// key up, Shift up, Control up.
void XClient::PressChord(const std::vector<uint32_t>& modifiers, uint32_t keysym)
{
    const std::optional<Key> key = FindKey(keysym);
    if (!key) throw Error("no key for keysym " + std::to_string(keysym));
    std::vector<uint8_t> held;
    for (const uint32_t modifier : modifiers) held.push_back(FindKeycode(modifier));
    if (key->shifted) held.push_back(FindKeycode(kShiftKeysym));
    for (const uint8_t code : held) FakeInput(XCB_KEY_PRESS, code);
    FakeInput(XCB_KEY_PRESS, key->code);
    FakeInput(XCB_KEY_RELEASE, key->code);
    for (auto code = held.rbegin(); code != held.rend(); ++code) FakeInput(XCB_KEY_RELEASE, *code);
    xcb_flush(m_connection);
}

bool XClient::HasKey(uint32_t keysym) { return FindKey(keysym).has_value(); }

void XClient::AskToClose(xcb_window_t window)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = m_wmProtocols;
    message.data.data32[0] = m_wmDeleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the message to the client that created the
    // window. That client decides whether to close, so the window may well stay.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(m_connection);
}

void XClient::AskManagerToClose(xcb_window_t window)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = m_netCloseWindow;
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = 2;  // from a pager or task bar, as wmctrl says it
    // The message names the window but goes to the root, where these masks bring it to the window
    // manager. This connection has selected SubstructureNotify there too and gets a copy, which
    // Take ignores.
    xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(m_connection);
}

void XClient::Ping(xcb_window_t window, uint32_t number)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = m_wmProtocols;
    message.data.data32[0] = m_netWmPing;
    // The number comes back unchanged in the answer, and Take passes it on with the window, so a
    // caller can match an answer to its ping.
    message.data.data32[1] = number;
    message.data.data32[2] = window;
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(m_connection);
}

void XClient::SetClipboard(const std::string& text)
{
    // The owner is a tiny window that is never mapped. It is made once and reused, so setting a
    // new text does not change the owner.
    if (m_clipboardOwner == XCB_NONE) {
        m_clipboardOwner = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_clipboardOwner, m_root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    // The text is in place before ownership is asked for, so the first request already finds it.
    // Sync then makes sure that the server has handled the change before this returns.
    m_clipboardText = text;
    xcb_set_selection_owner(m_connection, m_clipboardOwner, m_clipboard, XCB_CURRENT_TIME);
    Sync();
}

// The focus itself is of no interest. The server handles a client's requests in order, so once
// this reply is back, the earlier ones have been processed.
void XClient::Sync()
{
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    NoteReplied();
}

// Reading a reply can also bring events into xcb's queue, and this moment is the nearest known
// time of their arrival.
void XClient::NoteReplied() { m_arrivedMs = NowMs(); }

// Takes ownership of the raw event and frees it in every case. The result is empty for events that
// callers are not told of, including the clipboard ones dealt with here.
std::optional<XClient::Event> XClient::Take(xcb_generic_event_t* raw)
{
    std::optional<Event> event;
    // The top bit marks an event sent by another client, as an answer to a ping is, and must not
    // hide the type.
    const uint8_t type = raw->response_type & 0x7f;
    if (type == XCB_MAP_NOTIFY) {
        event = Event{type, reinterpret_cast<xcb_map_notify_event_t*>(raw)->window, m_arrivedMs};
    } else if (type == XCB_UNMAP_NOTIFY) {
        event = Event{type, reinterpret_cast<xcb_unmap_notify_event_t*>(raw)->window, m_arrivedMs};
    } else if (type == XCB_CREATE_NOTIFY) {
        const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(raw);
        if (created->parent == m_root) event = Event{type, created->window, m_arrivedMs};
    } else if (type == XCB_CLIENT_MESSAGE) {
        // A toolkit answers a ping by sending it on to the root window.
        const auto* message = reinterpret_cast<xcb_client_message_event_t*>(raw);
        if (message->window == m_root && message->type == m_wmProtocols && message->format == 32 &&
            message->data.data32[0] == m_netWmPing)
            event = Event{type, message->data.data32[2], m_arrivedMs, message->data.data32[1]};
    } else if (type == XCB_SELECTION_REQUEST) {
        AnswerSelectionRequest(*reinterpret_cast<xcb_selection_request_event_t*>(raw));
    } else if (type == XCB_SELECTION_CLEAR) {
        // Another client has taken the clipboard, so the text is dropped and later requests are
        // refused.
        m_clipboardText.reset();
    }
    std::free(raw);
    return event;
}

void XClient::AnswerSelectionRequest(const xcb_selection_request_event_t& request)
{
    // An old client may leave the property out; the target's name serves then.
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    // This stays false for a foreign selection, a dropped text or an unknown target. The
    // notification then carries XCB_NONE as its property, which tells the requestor that it was
    // refused instead of leaving it to wait.
    bool given = false;
    if (m_clipboardText && request.selection == m_clipboard && request.owner == m_clipboardOwner) {
        const std::string& text = *m_clipboardText;
        if (request.target == m_targets) {
            const xcb_atom_t targets[] = {m_targets,       m_utf8String, m_textPlainUtf8,
                                          XCB_ATOM_STRING, m_text,       m_textPlain};
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                uint32_t(std::size(targets)), targets);
            given = true;
        } else if (request.target == m_utf8String || request.target == m_textPlainUtf8 ||
                   request.target == XCB_ATOM_STRING || request.target == m_text || request.target == m_textPlain) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                                uint32_t(text.size()), text.data());
            given = true;
        }
    }
    // The notification follows the property change, because the requestor reads the property as
    // soon as it is told.
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = given ? property : xcb_atom_t(XCB_NONE);
    xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(m_connection);
}

xcb_atom_t XClient::InternAtom(const char* name)
{
    // The 0 lets the server create an atom that does not exist yet, so a name nobody has used is
    // no failure.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!reply) throw Error(std::string("cannot intern ") + name);
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// A missing window, a missing property and one of another type all give an empty string, so
// callers check the size instead of catching an error.
std::string XClient::GetProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    // The limit counts units of four bytes: of a 5000-byte title, the first 4096 come back.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 1024), nullptr);
    NoteReplied();
    std::string value;
    if (reply)
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     size_t(xcb_get_property_value_length(reply)));
    std::free(reply);
    return value;
}

void XClient::ReadKeyboardMapping()
{
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    m_minKeycode = setup->min_keycode;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        m_connection,
        xcb_get_keyboard_mapping(m_connection, setup->min_keycode,
                                 uint8_t(setup->max_keycode - setup->min_keycode + 1)),
        nullptr);
    NoteReplied();
    if (!reply) throw Error("cannot read the keyboard mapping");
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    m_keysymsPerKeycode = reply->keysyms_per_keycode;
    // The table is flat, with m_keysymsPerKeycode entries for each key in turn, starting at the
    // lowest keycode.
    m_keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
    std::free(reply);
}

std::optional<XClient::Key> XClient::FindKey(uint32_t keysym)
{
    // The mapping is read once and kept, so a layout changed later goes unnoticed.
    if (m_keysyms.empty()) ReadKeyboardMapping();
    // The plain level of every key first, so that a keysym on two keys takes the unshifted one.
    for (size_t level = 0; level < std::min<size_t>(2, m_keysymsPerKeycode); ++level)
        for (size_t i = level; i < m_keysyms.size(); i += m_keysymsPerKeycode)
            if (m_keysyms[i] == keysym) return Key{uint8_t(m_minKeycode + i / m_keysymsPerKeycode), level == 1};
    return std::nullopt;
}

uint8_t XClient::FindKeycode(uint32_t keysym)
{
    // A modifier that itself needs Shift is refused, since PressChord presses the returned code
    // alone.
    if (const std::optional<Key> key = FindKey(keysym); key && !key->shifted) return key->code;
    throw Error("no key for keysym " + std::to_string(keysym));
}

// Queues the event without a flush, so several make one batch and the caller flushes at the end.
// The coordinates matter for motion only; for keys and buttons the detail is the keycode or button
// number.
void XClient::FakeInput(uint8_t type, uint8_t detail, xcb_window_t root, int x, int y)
{
    xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
}
