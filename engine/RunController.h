#pragma once

#include <atomic>
#include <thread>

#include "platform/Event.h"
#include "platform/Notifier.h"

class CMySlide;

// Runs one calculation of a model on a worker thread: the calculate and stop
// commands of a drawing view and their enabling rules. The view owns one
// controller; destroying it stops a running worker first.
class CRunController
{
public:
    // slide may be null (a view without a document); it must outlive the controller.
    CRunController(CMySlide* slide, CNotifier& notifier);
    ~CRunController();
    CRunController(const CRunController&) = delete;
    CRunController& operator=(const CRunController&) = delete;

    // Starts the worker; false when nothing was started (no document, a worker
    // still running, or a surface type without a calculation).
    bool OnAnalyseCalc();
    // Signals the stop event and waits until the worker has ended.
    void OnAnalyseStop();
    // Signals the stop event and returns at once; the worker ends after its current trial
    // circle and then posts PostCalcEnded. Without a running worker, as OnAnalyseStop.
    void RequestStop();
    // A stop has been asked for and the worker has not ended yet.
    bool IsStopping() const { return m_bRunning.load() && m_hStopEvent.IsSet(); }
    // On the end message: joins a worker that has ended (never waits for a running one).
    void OnCalcEnded();
    bool OnUpdateAnalyseCalc() const;
    bool OnUpdateAnalyseStop() const;

    bool IsRunning() const { return m_bRunning.load(); }
    // Waits for the worker to end by itself (without signalling it).
    void WaitForWorker();
    // Exit code of the last worker that ended.
    int ExitCode() const { return m_nExitCode.load(); }

    CMySlide* GetDocument() const { return m_pSlide; }
    CNotifier& Notifier() const { return m_Notifier; }
    const CManualResetEvent& StopEvent() const { return m_hStopEvent; }

private:
    void EndThread();

    CMySlide* m_pSlide;
    CNotifier& m_Notifier;
    std::thread m_pCalcThread;
    CManualResetEvent m_hStopEvent;
    std::atomic<bool> m_bRunning{false};
    std::atomic<int> m_nExitCode{0};
};

// Recalculates the critical surface stored with a model's results on the model's data: the
// given circle or broken line, or the critical candidate's own search. True when it gives the
// stored factor (for the residual-force target, the stored force and angle) and, for a circle,
// the stored circle, and its check calculation gives the stored check text; false also when
// the stored results are none that these settings give.
bool StoredResultHolds(const CMySlide& s);

// Worker functions: 0, or -1 without a document (or, for circles, without candidates).
int CircleCalcThread(CRunController* view);
int PolylineCalcThread(CRunController* view);
