/*
 * Swaps descriptor 2 for an in-memory file, then restores it and copies the collected bytes out.
 */
#include "platform/HeldBackStandardError.h"

#include "platform/DisplayFailure.h"

#include <sys/mman.h>
#include <unistd.h>

namespace chromvis {

HeldBackStandardError::HeldBackStandardError()
{
    m_held = memfd_create("chromvis-stderr", MFD_CLOEXEC);
    m_saved = dup(STDERR_FILENO);
    // When a step fails, standard error stays as it was, and m_saved at -1 makes the destructor
    // return at once.
    if (m_held < 0 || m_saved < 0 || dup2(m_held, STDERR_FILENO) < 0) {
        Close();
        return;
    }
    DisplayFailure::SetStandardError(m_saved);
}

HeldBackStandardError::~HeldBackStandardError()
{
    if (m_saved < 0) return;
    dup2(m_saved, STDERR_FILENO);
    DisplayFailure::SetStandardError(STDERR_FILENO);
    char buffer[4096];
    // pread keeps its own offset, since writing moved the shared file position.
    for (off_t at = 0;;) {
        const ssize_t got = pread(m_held, buffer, sizeof buffer, at);
        if (got <= 0 || write(STDERR_FILENO, buffer, size_t(got)) != got) break;
        at += got;
    }
    Close();
}

void HeldBackStandardError::Close()
{
    if (m_held >= 0) close(m_held);
    if (m_saved >= 0) close(m_saved);
    m_held = m_saved = -1;
}

}  // namespace chromvis
