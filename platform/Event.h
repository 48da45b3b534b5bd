#pragma once
// Manual-reset event: stays set until reset.

#include <chrono>
#include <condition_variable>
#include <mutex>

class CManualResetEvent
{
public:
    explicit CManualResetEvent(bool initiallySet = false) : m_Set(initiallySet) {}
    CManualResetEvent(const CManualResetEvent&) = delete;
    CManualResetEvent& operator=(const CManualResetEvent&) = delete;

    void Set();
    void Reset();
    // Tests without waiting.
    bool IsSet() const;
    // True when set within `timeout`; a zero or negative timeout only tests.
    bool Wait(std::chrono::milliseconds timeout) const;
    void Wait() const;

private:
    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Cv;
    bool m_Set;
};
