#pragma once
// A time limit for tests that wait in the host's event loop (a question of the editor, a
// nested dialog): when it passes, the test fails and every open question is cancelled, so
// the waiting ends; if the test still does not end, the test program is aborted. A
// regression then fails instead of hanging.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "cadhost/qt/HostWindow.h"

namespace cadhost::test {

class Deadline
{
public:
    explicit Deadline(std::chrono::seconds limit = std::chrono::seconds(30))
        : m_Name(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        m_Timer.setInterval(static_cast<int>(std::chrono::milliseconds(limit).count()));
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            if (!m_Passed)
                ADD_FAILURE() << "still waiting in the event loop after the time limit";
            m_Passed = true;
            m_Timer.setInterval(100);  // whatever asks again is cancelled again
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* host = qobject_cast<qt::HostWindow*>(w); host && host->Ed().Asking())
                    host->Ed().Escape();
        });
        m_Timer.start();
        m_Watchdog = std::thread([this, limit] {
            std::unique_lock<std::mutex> lock(m_Mutex);
            if (!m_Done.wait_for(lock, limit * 2, [this] { return m_Ended; })) {
                std::fprintf(stderr, "%s: did not end within twice its time limit\n", m_Name.c_str());
                std::abort();
            }
        });
    }
    ~Deadline()
    {
        m_Timer.stop();
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Ended = true;
        }
        m_Done.notify_all();
        m_Watchdog.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    std::string m_Name;
    QTimer m_Timer;
    bool m_Passed = false;
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    bool m_Ended = false;
    std::thread m_Watchdog;
};

}  // namespace cadhost::test
