#include "platform/x11/ServerGoneWhileConnecting.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>

#include <sys/socket.h>

namespace chromvis::x11 {
namespace {

constexpr int kFaults[] = {SIGSEGV, SIGBUS};

int s_fd = -1;
void (*s_gone)() = nullptr;
struct sigaction s_before[std::size(kFaults)] = {};

}  // namespace

ServerGoneWhileConnecting::ServerGoneWhileConnecting(void (*gone)())
{
    if (!std::getenv("DISPLAY")) return;
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) return;
    s_fd = xcb_get_file_descriptor(m_connection);
    s_gone = gone;
    struct sigaction action {};
    action.sa_handler = OnFault;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kFaults); ++i) sigaction(kFaults[i], &action, &s_before[i]);
    m_armed = true;
}

ServerGoneWhileConnecting::~ServerGoneWhileConnecting()
{
    if (m_armed)
        for (std::size_t i = 0; i < std::size(kFaults); ++i) sigaction(kFaults[i], &s_before[i], nullptr);
    s_fd = -1;
    if (m_connection) xcb_disconnect(m_connection);
}

void ServerGoneWhileConnecting::OnFault(int signal)
{
    // The server sends nothing unasked on our connection: an end of it means it has gone.
    char byte;
    const ssize_t got = recv(s_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) s_gone();
    // Not the display's doing: the fault recurs under the handler that was there before.
    for (std::size_t i = 0; i < std::size(kFaults); ++i)
        if (kFaults[i] == signal) sigaction(signal, &s_before[i], nullptr);
}

}  // namespace chromvis::x11
