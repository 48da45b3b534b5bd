#pragma once
// How the calculation worker tells the user interface what happened. Every call returns at
// once: implementations post and never wait for the receiver.

#include <cstddef>
#include <mutex>
#include <vector>

// Message numbers of the view.
constexpr unsigned WM_USER = 0x0400;
constexpr unsigned WM_OUTPUT_MESSAGE = WM_USER + 201;  // show the message log again
constexpr unsigned WM_CALC_PROGRESS = WM_USER + 202;   // wParam done, lParam total

class CNotifier
{
public:
    virtual ~CNotifier() = default;
    // WM_OUTPUT_MESSAGE: the message log has new lines.
    virtual void PostOutputMessage() = 0;
    // WM_CALC_PROGRESS with done and total.
    virtual void PostProgress(int done, int total) = 0;
    // The view's window needs painting again.
    virtual void InvalidateView() = 0;
    // The worker has ended (its thread is about to return); the view may now join it.
    virtual void PostCalcEnded() {}
};

// Thread-safe recording notifier for tests.
class CRecordingNotifier : public CNotifier
{
public:
    enum class Kind { OutputMessage, Progress, Invalidate, CalcEnded };
    struct Event {
        Kind kind;
        int done = 0;
        int total = 0;
    };

    void PostOutputMessage() override;
    void PostProgress(int done, int total) override;
    void InvalidateView() override;
    void PostCalcEnded() override;

    std::vector<Event> Events() const;
    std::size_t Count(Kind kind) const;
    void Clear();

private:
    mutable std::mutex m_Mutex;
    std::vector<Event> m_Events;
};
