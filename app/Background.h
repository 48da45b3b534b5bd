#pragma once
// Work on the thread pool whose answer is handed back on the user-interface thread.

#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

// Runs work() on the pool, then done(*obj, answer) on the user-interface thread; nothing
// is handed back when obj or the application is gone by then.
template <class Obj, class Work, class Done>
void RunInBackground(Obj* obj, Work work, Done done)
{
    QPointer<Obj> self = obj;
    QThreadPool::globalInstance()->start([self, work = std::move(work), done = std::move(done)] {
        auto answer = work();
        QObject* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [self, done, answer] {
                if (self)
                    done(*self, answer);
            },
            Qt::QueuedConnection);
    });
}
