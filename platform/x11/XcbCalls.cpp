/*
 * Makes single X requests on Qt's own connection and hands back plain values. The helpers that ask
 * something send the request, wait for its reply, copy out what they need and free the reply,
 * which xcb allocates with malloc. A failed request comes back as an empty value. Callers take the
 * connection from Connection() and must test it for null themselves, since the helpers pass it on
 * unchecked.
 */
#include "platform/x11/XcbCalls.h"

#include "platform/x11/X11Platform.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

namespace chromvis::x11 {

xcb_connection_t* Connection()
{
    return IsX11() ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection() : nullptr;
}

xcb_window_t RootOf(xcb_connection_t* connection)
{
    // The first screen's root; further screens of the server are not looked at.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0,
                                                            static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    // The request's 0 lets the server create an unknown name, so a missing reply means failure.
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

std::vector<std::uint32_t> ReadProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                        xcb_atom_t type, std::uint32_t count)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, type, 0, count);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::vector<std::uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 12 bytes are 3 values. `count` caps them.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

std::optional<QPoint> InsideOnScreen(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, RootOf(connection), 0, 0), nullptr);
    if (!reply) return std::nullopt;
    const QPoint at(reply->dst_x, reply->dst_y);
    std::free(reply);
    return at;
}

void SendToManager(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type, const std::uint32_t (&data)[5])
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::memcpy(message.data.data32, data, sizeof data);
    // With these masks the event reaches whoever manages the root's children, the window manager.
    xcb_send_event(connection, 0, RootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

}  // namespace chromvis::x11
