#pragma once
// A command file for tests: each line is one step a user takes, run in order on the event
// loop, also while a modal dialog or a nested input loop is running. The environment
// variable VELTRIN_TEST_SCRIPT names the file; without it nothing runs. Only the programs of a
// test build (VELTRIN_TEST_HOOKS) link it. Steps:
//   # ...                       a comment (blank lines too)
//   click TEXT                  clicks the visible, enabled button showing TEXT
//   check TEXT                  ticks the visible check box showing TEXT
//   trigger TEXT                triggers the enabled action with this text ('&' left out);
//                               the next step comes after the command states have caught up
//   select TEXT                 makes the visible tree item with this text current
//   message TEXT                the message box shown must say TEXT; closes it as OK would
//   wait-clipboard FORMAT       until the clipboard holds the registered format
//   wait-clipboard-gone FORMAT  until it no longer does
//   quit                        closes every window and ends the program
// While a modal window is open only its own buttons, boxes and trees are found. Other
// steps go to the program's handler. A step waits until what it needs is there; one that
// waits longer than a minute, or that nobody knows, ends the program with exit code 3 and
// the reason on standard error.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class CQtScript : public QObject
{
public:
    enum class Result { Done, Wait, Unknown };
    // Runs a program step: `act` (left empty when there is nothing to do) runs after the next
    // step has been scheduled, so an action that opens a nested loop does not stop the script.
    using Handler = std::function<Result(const QString& keyword, const QString& argument,
                                         std::function<void()>& act)>;

    CQtScript(QStringList lines, Handler handler, QObject* parent = nullptr);
    void Start();

    // The script of VELTRIN_TEST_SCRIPT, started; null when the variable is not set. A file
    // that cannot be read ends the program as a failed step does.
    static CQtScript* StartFromEnvironment(Handler handler = {});

private:
    void Schedule(int delayMs);
    void Step();
    Result Run(const QString& keyword, const QString& argument, std::function<void()>& act);
    [[noreturn]] void Fail(const QString& why);

    QStringList m_Lines;
    Handler m_Handler;
    int m_Index = 0;
    qint64 m_WaitingSince = -1;
};
