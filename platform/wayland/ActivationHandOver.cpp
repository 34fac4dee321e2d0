/*
 * Turns the serial of the user's last press into a request that the compositor activate a window.
 * KeepPresses builds one Presses object with its own event queue, whose listeners record each new
 * press or keyboard entry along with its surface. ActivateAfterPress sends that record off with a
 * token request, and a timer handles the queue until the token's name arrives and TokenDone
 * activates the window with it. KeepPresses has to succeed first; until then ActivateAfterPress
 * returns false.
 */
#include "platform/wayland/ActivationHandOver.h"

#include "platform/wayland/WaylandPlatform.h"
#include "xdg-activation-v1-client-protocol.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cstdint>
#include <cstring>
#include <memory>
#include <qpa/qplatformnativeinterface.h>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace chromvis::wayland {

namespace {

// Null for a null window and for one that has no platform window yet; callers take null to mean
// that there is nothing to activate.
wl_surface* SurfaceOf(QWindow* window)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native || !window || !window->handle()) return nullptr;
    return static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
}

// Whether `surface` is still one of the program's windows: the surface a press came on may
// have gone with its window since.
bool IsProgramSurface(wl_surface* surface)
{
    // The pointer is only compared, never dereferenced, because the surface may already have been
    // destroyed.
    if (!surface) return false;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && SurfaceOf(window) == surface) return true;
    }
    return false;
}

// The seat's pointer and keyboard as the compositor reports them to this queue alone, and the
// activation global: Qt's own objects and queue see nothing of it.
class Presses {
public:
    explicit Presses(wl_display* display)
        : m_display(display),
          m_queue(wl_display_create_queue(display)),
          m_wrapper(static_cast<wl_display*>(wl_proxy_create_wrapper(display)))
    {
        // Objects made through the wrapper start out on m_queue. Were the registry made from
        // m_display and moved afterwards, Qt's thread could take in its first events for the
        // default queue.
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(m_wrapper), m_queue);
        m_registry = wl_display_get_registry(m_wrapper);
        wl_registry_add_listener(m_registry, &kRegistryListener, this);
        // The globals, then the seat's capabilities.
        wl_display_roundtrip_queue(m_display, m_queue);
        // The first roundtrip's handlers bind the seat, so the compositor's answer to that bind
        // comes only with a second one.
        wl_display_roundtrip_queue(m_display, m_queue);
    }

    ~Presses()
    {
        // Tokens still unanswered go first, and the queue goes last, after every proxy attached to
        // it.
        for (const Waiting& waiting : m_waiting) xdg_activation_token_v1_destroy(waiting.token);
        if (m_pointer) wl_pointer_destroy(m_pointer);
        if (m_keyboard) wl_keyboard_destroy(m_keyboard);
        if (m_seat) wl_seat_destroy(m_seat);
        if (m_activation) xdg_activation_v1_destroy(m_activation);
        wl_registry_destroy(m_registry);
        wl_proxy_wrapper_destroy(m_wrapper);
        wl_display_flush(m_display);
        wl_event_queue_destroy(m_queue);
    }

    Presses(const Presses&) = delete;
    Presses& operator=(const Presses&) = delete;

    // Both are needed: the seat gives the serial its meaning, and the activation global makes the
    // tokens.
    bool Usable() const { return m_activation && m_seat; }

    // Handles what Qt's event thread has read for this queue so far, so that the pointer's every
    // motion does not pile up in it.
    void KeepUp() { wl_display_dispatch_queue_pending(m_display, m_queue); }

    // Blocks for one roundtrip, then only sends the request: true means that it went out, not that
    // the window has been activated.
    bool Activate(QWindow* window)
    {
        // The press that led here may still wait unread behind the toolkit's events.
        wl_display_roundtrip_queue(m_display, m_queue);
        // A serial of 0 stands for no press so far. The target's surface is checked here and
        // looked up again when the token arrives.
        if (!m_lastPress.serial || !IsProgramSurface(m_lastPress.surface) || !SurfaceOf(window)) return false;
        xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(m_activation);
        xdg_activation_token_v1_add_listener(token, &kTokenListener, this);
        xdg_activation_token_v1_set_serial(token, m_lastPress.serial, m_seat);
        xdg_activation_token_v1_set_surface(token, m_lastPress.surface);
        // The serial and the surface have to be set before the commit, which ends the token's
        // setup and asks for its name.
        xdg_activation_token_v1_commit(token);
        wl_display_flush(m_display);
        // Adding the entry after the flush misses no answer, since the done event is handled only
        // when this queue is next dispatched.
        m_waiting.push_back({token, window});
        WaitForTokens();
        return true;
    }

private:
    struct Press {
        std::uint32_t serial = 0;
        wl_surface* surface = nullptr;
    };
    struct Waiting {
        xdg_activation_token_v1* token;
        // Becomes null if the window is deleted while its token is on the way; TokenDone then
        // drops the token without activating anything.
        QPointer<QWindow> window;
    };

    // Qt's event thread reads this queue's events off the connection; they are handled here, a
    // little later, since the compositor may take a moment to give a token.
    void WaitForTokens()
    {
        // One timer serves all waiting requests, so a request made while it runs just joins
        // m_waiting.
        if (m_polling) return;
        m_polling = true;
        auto* timer = new QTimer(QCoreApplication::instance());
        // At 10 ms a tick, the limit of 100 ticks below comes to about one second.
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, ticks = 0]() mutable {
            wl_display_dispatch_queue_pending(m_display, m_queue);
            // A compositor that gives no token within a second gives none.
            if (m_waiting.empty() || ++ticks >= 100) {
                // Does nothing when every token was answered; after a timeout it destroys the
                // leftover tokens, so a late answer no longer reaches TokenDone.
                for (const Waiting& waiting : m_waiting) xdg_activation_token_v1_destroy(waiting.token);
                m_waiting.clear();
                m_polling = false;
                // Deleting the timer directly would destroy this lambda while it is still running.
                timer->deleteLater();
                timer->stop();
            }
        });
        timer->start();
    }

    // Runs inside a dispatch of the queue, from the timer, KeepUp or a roundtrip. The name is
    // passed on at once and not stored, as it is valid only during the callback.
    void TokenDone(xdg_activation_token_v1* token, const char* name)
    {
        for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
            if (it->token != token) continue;
            if (wl_surface* surface = SurfaceOf(it->window)) xdg_activation_v1_activate(m_activation, name, surface);
            // Erasing invalidates the iterator, hence the break right after it.
            m_waiting.erase(it);
            break;
        }
        xdg_activation_token_v1_destroy(token);
        wl_display_flush(m_display);
    }

    // Sent again whenever the seat gains or loses a device, so each branch acts only on a change
    // and a repeated report makes no second pointer or keyboard.
    void Capabilities(std::uint32_t capabilities)
    {
        const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
        const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
        if (pointer && !m_pointer) {
            m_pointer = wl_seat_get_pointer(m_seat);
            wl_pointer_add_listener(m_pointer, &kPointerListener, this);
        } else if (!pointer && m_pointer) {
            wl_pointer_destroy(m_pointer);
            m_pointer = nullptr;
        }
        if (keyboard && !m_keyboard) {
            m_keyboard = wl_seat_get_keyboard(m_seat);
            wl_keyboard_add_listener(m_keyboard, &kKeyboardListener, this);
        } else if (!keyboard && m_keyboard) {
            wl_keyboard_destroy(m_keyboard);
            m_keyboard = nullptr;
        }
    }

    static Presses* Self(void* data) { return static_cast<Presses*>(data); }

    // libwayland keeps only the address of a listener, so these tables are static and outlive the
    // proxies.
    static const wl_registry_listener kRegistryListener;
    static const wl_seat_listener kSeatListener;
    static const wl_pointer_listener kPointerListener;
    static const wl_keyboard_listener kKeyboardListener;
    static const xdg_activation_token_v1_listener kTokenListener;

    wl_display* m_display;
    wl_event_queue* m_queue;
    // The same connection as m_display, but only for making objects on m_queue; it needs
    // wl_proxy_wrapper_destroy, not a disconnect.
    wl_display* m_wrapper;
    wl_registry* m_registry = nullptr;
    xdg_activation_v1* m_activation = nullptr;
    wl_seat* m_seat = nullptr;
    wl_pointer* m_pointer = nullptr;
    wl_keyboard* m_keyboard = nullptr;
    // Button and key events name no surface, so the one last entered is remembered for them,
    // separately for pointer and keyboard.
    wl_surface* m_pointerSurface = nullptr;
    wl_surface* m_keyboardSurface = nullptr;
    Press m_lastPress;
    std::vector<Waiting> m_waiting;
    bool m_polling = false;
};

const wl_registry_listener Presses::kRegistryListener = {
    .global =
        [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
            Presses* self = Self(data);
            // Only the first global of each kind is bound; further seats are ignored.
            if (!self->m_activation && std::strcmp(interface, xdg_activation_v1_interface.name) == 0) {
                self->m_activation = static_cast<xdg_activation_v1*>(
                    wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
            } else if (!self->m_seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
                // Version 1 has all that is needed: the presses and the focus.
                self->m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
                // Added before this dispatch returns, so the capabilities event cannot arrive
                // without a listener.
                wl_seat_add_listener(self->m_seat, &kSeatListener, self);
            }
        },
    .global_remove = [](void*, wl_registry*, std::uint32_t) {},
};

const wl_seat_listener Presses::kSeatListener = {
    .capabilities = [](void* data, wl_seat*, std::uint32_t capabilities) { Self(data)->Capabilities(capabilities); },
    .name = [](void*, wl_seat*, const char*) {},
};

const wl_pointer_listener Presses::kPointerListener = {
    .enter = [](void* data, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t,
                wl_fixed_t) { Self(data)->m_pointerSurface = surface; },
    .leave = [](void* data, wl_pointer*, std::uint32_t, wl_surface*) { Self(data)->m_pointerSurface = nullptr; },
    .motion = [](void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {},
    .button =
        [](void* data, wl_pointer*, std::uint32_t serial, std::uint32_t, std::uint32_t, std::uint32_t state) {
            // Releases are skipped: if a click's press has serial 41 and its release 42, 41 stays
            // recorded.
            if (state == WL_POINTER_BUTTON_STATE_PRESSED)
                Self(data)->m_lastPress = {serial, Self(data)->m_pointerSurface};
        },
    .axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

// The keymap's descriptor belongs to the receiver, so it is closed even though the keymap is not
// used; otherwise each one would leak.
const wl_keyboard_listener Presses::kKeyboardListener = {
    .keymap = [](void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); },
    .enter =
        [](void* data, wl_keyboard*, std::uint32_t serial, wl_surface* surface, wl_array*) {
            Self(data)->m_keyboardSurface = surface;
            // Gaining the focus counts as a press, so a window just entered can ask for activation
            // before any key is pressed in it.
            Self(data)->m_lastPress = {serial, surface};
        },
    .leave = [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) { Self(data)->m_keyboardSurface = nullptr; },
    .key =
        [](void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t, std::uint32_t, std::uint32_t state) {
            if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
                Self(data)->m_lastPress = {serial, Self(data)->m_keyboardSurface};
        },
    .modifiers = [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    .repeat_info = [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

const xdg_activation_token_v1_listener Presses::kTokenListener = {
    .done = [](void* data, xdg_activation_token_v1* token, const char* name) { Self(data)->TokenDone(token, name); },
};

// Empty until KeepPresses succeeds, and again once the application's post routine has run.
std::unique_ptr<Presses>& Kept()
{
    static std::unique_ptr<Presses> presses;
    return presses;
}

}  // namespace

void KeepPresses()
{
    if (Kept() || !IsWayland()) return;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display) return;
    auto presses = std::make_unique<Presses>(display);
    // Without a seat or the activation global the object is dropped here, and its destructor takes
    // the queue and proxies with it.
    if (!presses->Usable()) return;
    Kept() = std::move(presses);
    // Whenever the toolkit's event loop has nothing left to do.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     QCoreApplication::instance(), [] {
                         // The connection can outlast the object, which the post routine below
                         // resets.
                         if (Kept()) Kept()->KeepUp();
                     });
    // Before the toolkit closes its connection.
    qAddPostRoutine([] { Kept().reset(); });
}

bool ActivateAfterPress(QWindow* window) { return Kept() && Kept()->Activate(window); }

}  // namespace chromvis::wayland
