#pragma once
// An X server that takes the connection but never answers would keep Qt waiting for ever: while
// this lives, the program ends with DisplayFailure::NoDisplay() once kDisplayAnswerSeconds pass.
#include <condition_variable>
#include <mutex>
#include <thread>

namespace chromvis {

class AnswerDeadline {
public:
    AnswerDeadline();
    ~AnswerDeadline();
    AnswerDeadline(const AnswerDeadline&) = delete;
    AnswerDeadline& operator=(const AnswerDeadline&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_met;
    bool m_done = false;
    std::thread m_thread;
};

}  // namespace chromvis
