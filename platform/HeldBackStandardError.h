#pragma once
// What the toolkit and the libraries below it write to standard error while it lives goes into
// memory, and out when it ends; DisplayFailure writes to the real standard error meanwhile.

namespace chromvis {

class HeldBackStandardError {
public:
    HeldBackStandardError();
    ~HeldBackStandardError();
    HeldBackStandardError(const HeldBackStandardError&) = delete;
    HeldBackStandardError& operator=(const HeldBackStandardError&) = delete;

private:
    void Close();

    int m_held = -1;
    int m_saved = -1;
};

}  // namespace chromvis
