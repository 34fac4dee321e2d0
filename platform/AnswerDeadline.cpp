/*
 * Runs a watchdog thread that calls DisplayFailure::NoDisplay() unless the destructor reports in
 * time.
 */
#include "platform/AnswerDeadline.h"

#include "platform/DisplayConnection.h"
#include "platform/DisplayFailure.h"

#include <chrono>

namespace chromvis {

AnswerDeadline::AnswerDeadline()
    : m_thread([this] {
          std::unique_lock lock(m_mutex);
          // The predicate also covers a destructor that set m_done before this wait began, and
          // spurious wakeups.
          if (!m_met.wait_for(lock, std::chrono::seconds(kDisplayAnswerSeconds), [this] { return m_done; }))
              DisplayFailure::NoDisplay();
      })
{}

AnswerDeadline::~AnswerDeadline()
{
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_met.notify_one();
    m_thread.join();
}

}  // namespace chromvis
