#include "platform/x11/ConnectionWatch.h"

#include "platform/x11/X11Platform.h"
#include "platform/x11/XlibNotesDrain.h"

#include <QApplication>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace chromvis::x11 {
namespace {

xcb_connection_t* s_watched = nullptr;
void (*s_lost)() = nullptr;

}  // namespace

void ConnectionWatch::Start(QApplication& application, void (*lost)())
{
    if (!IsX11()) return;
    auto* x11 = application.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11->display() || !x11->connection()) return;
    s_watched = x11->connection();
    s_lost = lost;
    // The connection is closed after the application's last signal; a message logged after that
    // (a library's teardown) must not read the freed connection and take it for a lost display.
    QObject::connect(&application, &QObject::destroyed, [] { s_watched = nullptr; });
    // Xlib notices a broken connection in its own calls first at times.
    XSetIOErrorHandler([](Display*) -> int {
        s_lost();
        return 0;
    });
    application.installEventFilter(new XlibNotesDrain(x11->display(), &application));
}

bool ConnectionWatch::Broken() { return s_watched && xcb_connection_has_error(s_watched); }

}  // namespace chromvis::x11
