/*
 * Wraps one xcb connection to watch windows, read the screen and fake input. The constructor
 * selects the root window's substructure events, and WaitForEvent then hands out maps and unmaps
 * one by one; the other waiting methods are loops around it. Requests that wait for a reply can
 * pull events into xcb's queue, so they restamp the shared arrival time that Take puts on events.
 * Input methods flush without waiting, so call Sync when the server must have handled them first.
 */
#include "XClient.h"

#include <xcb/xtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <poll.h>

namespace {

constexpr uint32_t kControlKeysym = 0xffe3;

}  // namespace

double NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 2 s and 500000000 ns give 2000 + 500 = 2500 ms.
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

XClient::XClient()
{
    m_connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even on failure, and that object still has to be
    // released.
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        throw Error("cannot connect to the X display in $DISPLAY");
    }
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    try {
        m_utf8String = InternAtom("UTF8_STRING");
        m_netWmName = InternAtom("_NET_WM_NAME");
        m_netWmPid = InternAtom("_NET_WM_PID");
        m_wmProtocols = InternAtom("WM_PROTOCOLS");
        m_wmDeleteWindow = InternAtom("WM_DELETE_WINDOW");
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        // The checked request waits for the server's answer, so a refusal shows up here and not
        // later as a stray error in the event queue.
        if (xcb_generic_error_t* error = xcb_request_check(
                m_connection, xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask))) {
            std::free(error);
            throw Error("cannot select SubstructureNotify on the root window");
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, so the connection is closed here.
        xcb_disconnect(m_connection);
        throw;
    }
}

XClient::~XClient() { xcb_disconnect(m_connection); }

void XClient::RequireXTest()
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_connection, &xcb_test_id);
    if (!ext || !ext->present) throw Error("the X server has no XTEST extension");
}

std::optional<XClient::Event> XClient::WaitForEvent(double deadlineMs)
{
    for (;;) {
        // Empty the queue before poll(): events that xcb has already read no longer make the
        // socket readable, and poll() would sleep past them. Queued events are therefore returned
        // even when the deadline has passed.
        while (xcb_generic_event_t* raw = xcb_poll_for_queued_event(m_connection))
            if (std::optional<Event> event = Take(raw)) return event;
        const double left = deadlineMs - NowMs();
        if (left <= 0) return std::nullopt;
        pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        // Rounded up, so that 0.4 ms left sleeps for 1 ms and does not become a zero timeout that
        // spins.
        const int ready = poll(&fd, 1, int(left) + 1);
        // Taken before anything is read, so the event below and those left in the queue for later
        // passes carry the time of this wake-up.
        m_arrivedMs = NowMs();
        if (ready < 0 && errno != EINTR) throw Error("poll failed");
        if (xcb_connection_has_error(m_connection)) throw Error("lost the X display");
        if (xcb_generic_event_t* raw = xcb_poll_for_event(m_connection))
            if (std::optional<Event> event = Take(raw)) return event;
    }
}

void XClient::DropEventsUntil(double deadlineMs)
{
    while (WaitForEvent(deadlineMs)) {
    }
}

void XClient::WaitForQuiet(int ms)
{
    // The deadline is computed anew on each pass, so every map or unmap restarts the full
    // interval. There is no upper limit while they keep coming.
    while (WaitForEvent(NowMs() + ms)) {
    }
}

bool XClient::WaitForUnmap(xcb_window_t window, double deadlineMs)
{
    while (std::optional<Event> event = WaitForEvent(deadlineMs))
        if (event->type == XCB_UNMAP_NOTIFY && event->window == window) return true;
    return false;
}

std::string XClient::GetTitle(xcb_window_t window)
{
    std::string title = GetProperty(window, m_netWmName, m_utf8String);
    // Falls back to the older WM_NAME; the result is empty if neither property yields text.
    return title.empty() ? GetProperty(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : title;
}

std::optional<pid_t> XClient::GetPid(xcb_window_t window)
{
    const std::string value = GetProperty(window, m_netWmPid, XCB_ATOM_CARDINAL);
    uint32_t pid = 0;
    // A window without the property yields an empty string, which ends up here as "no pid".
    if (value.size() != sizeof pid) return std::nullopt;
    std::memcpy(&pid, value.data(), sizeof pid);
    return pid_t(pid);
}

std::pair<int, int> XClient::GetOrigin(xcb_window_t window)
{
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
    NoteReplied();
    if (!reply) throw Error("cannot find where a window is");
    const std::pair<int, int> origin{reply->dst_x, reply->dst_y};
    std::free(reply);
    return origin;
}

XClient::Rgb XClient::GetPixel(int x, int y)
{
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        m_connection, xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(x), int16_t(y), 1, 1, ~0u),
        nullptr);
    NoteReplied();
    if (!reply || xcb_get_image_data_length(reply) < 3) {
        std::free(reply);
        throw Error("cannot read the screen");
    }
    const uint8_t* bgr = xcb_get_image_data(reply);
    // The pixel's bytes are taken as blue, green, red: 10, 20, 30 becomes red 30, green 20, blue
    // 10.
    const Rgb rgb{bgr[2], bgr[1], bgr[0]};
    std::free(reply);
    return rgb;
}

void XClient::MovePointer(int x, int y)
{
    FakeInput(XCB_MOTION_NOTIFY, 0, m_root, x, y);
    xcb_flush(m_connection);
}

void XClient::Click(uint8_t button)
{
    FakeInput(XCB_BUTTON_PRESS, button);
    FakeInput(XCB_BUTTON_RELEASE, button);
    xcb_flush(m_connection);
}

void XClient::PressKey(uint32_t keysym, bool withControl)
{
    // Both keycodes are looked up before any input is sent, so an unknown keysym throws without
    // leaving Control held down.
    const uint8_t key = FindKeycode(keysym);
    const uint8_t control = withControl ? FindKeycode(kControlKeysym) : 0;
    if (withControl) FakeInput(XCB_KEY_PRESS, control);
    FakeInput(XCB_KEY_PRESS, key);
    FakeInput(XCB_KEY_RELEASE, key);
    if (withControl) FakeInput(XCB_KEY_RELEASE, control);
    xcb_flush(m_connection);
}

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
    // window.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(m_connection);
}

void XClient::Sync()
{
    // The reply's content is irrelevant. The server handles a connection's requests in order, so
    // its arrival proves that the earlier ones were processed, though not that other programs have
    // reacted to them.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    NoteReplied();
}

void XClient::NoteReplied() { m_arrivedMs = NowMs(); }

std::optional<XClient::Event> XClient::Take(xcb_generic_event_t* raw)
{
    std::optional<Event> event;
    // The top bit marks events sent by another client through SendEvent; without it, 147 becomes
    // 19, the plain MapNotify.
    const uint8_t type = raw->response_type & 0x7f;
    if (type == XCB_MAP_NOTIFY)
        event = Event{type, reinterpret_cast<xcb_map_notify_event_t*>(raw)->window, m_arrivedMs};
    else if (type == XCB_UNMAP_NOTIFY)
        event = Event{type, reinterpret_cast<xcb_unmap_notify_event_t*>(raw)->window, m_arrivedMs};
    // Take owns the raw event and frees it for every type, including those it turns into nothing.
    std::free(raw);
    return event;
}

xcb_atom_t XClient::InternAtom(const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!reply) throw Error(std::string("cannot intern ") + name);
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

std::string XClient::GetProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    // The length counts 4-byte units, so at most 4096 bytes are read. A failed request, a missing
    // property or one of another type all give an empty string.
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
    // A flat table with m_keysymsPerKeycode entries for each keycode, starting at m_minKeycode.
    m_keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
    std::free(reply);
}

uint8_t XClient::FindKeycode(uint32_t keysym)
{
    if (m_keysyms.empty()) ReadKeyboardMapping();
    // Looks only at the first keysym of each keycode, the one typed without modifiers. With a
    // minimum of 8 and 7 keysyms per keycode, a match at index 210 is keycode 8 + 30 = 38.
    for (size_t i = 0; i < m_keysyms.size(); i += m_keysymsPerKeycode)
        if (m_keysyms[i] == keysym) return uint8_t(m_minKeycode + i / m_keysymsPerKeycode);
    throw Error("no key for keysym " + std::to_string(keysym));
}

void XClient::FakeInput(uint8_t type, uint8_t detail, xcb_window_t root, int x, int y)
{
    // This only queues the request; the callers flush once their whole sequence is queued.
    xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
}
