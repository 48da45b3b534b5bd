/*
 * Guards one flag with a mutex and wakes waiting threads through a condition variable.
 */
#include "platform/Event.h"

void CManualResetEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Set = true;
    }
    m_Cv.notify_all();
}

void CManualResetEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Set = false;
}

bool CManualResetEvent::IsSet() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Set;
}

bool CManualResetEvent::Wait(std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (timeout.count() <= 0)
        return m_Set;
    // The flag is tested again after each wake-up, so a spurious one, or a Reset that came first,
    // leaves the thread waiting.
    return m_Cv.wait_for(lock, timeout, [this] { return m_Set; });
}

void CManualResetEvent::Wait() const
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Cv.wait(lock, [this] { return m_Set; });
}
