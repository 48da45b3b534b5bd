/*
 * Records each post as an event in one vector guarded by one mutex, so a worker thread can post
 * while a test thread reads, counts or clears.
 */
#include "platform/Notifier.h"

#include <algorithm>

void CRecordingNotifier::PostOutputMessage()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Events.push_back({Kind::OutputMessage, 0, 0});
}

void CRecordingNotifier::PostProgress(int done, int total)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Events.push_back({Kind::Progress, done, total});
}

void CRecordingNotifier::InvalidateView()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Events.push_back({Kind::Invalidate, 0, 0});
}

void CRecordingNotifier::PostCalcEnded()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Events.push_back({Kind::CalcEnded, 0, 0});
}

std::vector<CRecordingNotifier::Event> CRecordingNotifier::Events() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The vector is copied while the lock is still held, so the caller can walk its copy while
    // further posts arrive. Counts of a kind that was never posted are simply 0.
    return m_Events;
}

std::size_t CRecordingNotifier::Count(Kind kind) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return static_cast<std::size_t>(std::count_if(m_Events.begin(), m_Events.end(),
                                                  [kind](const Event& e) { return e.kind == kind; }));
}

void CRecordingNotifier::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Events.clear();
}
