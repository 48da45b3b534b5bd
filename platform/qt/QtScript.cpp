/*
 * Plays a list of text lines as user actions, one at a time on the Qt event loop. A single-shot
 * timer calls Step, which parses the line at m_Index and passes it to Run, then to the handler if
 * Run does not know the keyword. Both only look for the target and put the action into `act`; Step
 * performs it after scheduling the next timer. A Wait result leaves m_Index unchanged, so the same
 * line is looked up afresh at the next tick. Failures leave the process through Fail.
 */
#include "platform/qt/QtScript.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>

#include "platform/qt/QtClipboard.h"

namespace {

// Used both as the gap between ordinary steps and as the retry interval of a waiting one.
constexpr int kPollMs = 25;
// After a triggered action the next step waits until the programs' command states (refreshed
// on a timer) show what the action did.
constexpr int kSettleMs = 400;
constexpr qint64 kWaitLimitMs = 60000;

// Removes every '&', so "&Save" matches the argument "Save", while "Save && Close" becomes "Save
// Close" with two spaces. Arguments are not passed through here and must be written without '&'.
QString Plain(QString text) { return text.remove(QLatin1Char('&')).trimmed(); }

// Where a user can click now: the modal window when there is one, else every window.
QList<QWidget*> Reachable()
{
    // findChildren leaves out the window itself, hence the prepend.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        QList<QWidget*> list = modal->findChildren<QWidget*>();
        list.prepend(modal);
        return list;
    }
    return QApplication::allWidgets();
}

template <class W>
W* FindVisible(const std::function<bool(W*)>& match)
{
    // `match` runs last, so it is only given visible, enabled widgets of type W; the first hit
    // wins when several share a text.
    for (QWidget* w : Reachable())
        if (auto* t = qobject_cast<W*>(w); t && t->isVisible() && t->isEnabled() && match(t))
            return t;
    return nullptr;
}

}  // namespace

CQtScript::CQtScript(QStringList lines, Handler handler, QObject* parent)
    : QObject(parent), m_Lines(std::move(lines)), m_Handler(std::move(handler))
{
}

CQtScript* CQtScript::StartFromEnvironment(Handler handler)
{
    const QString path = qEnvironmentVariable("VELTRIN_TEST_SCRIPT");
    if (path.isEmpty())
        return nullptr;
    // Owned by the application object, which must therefore exist already; the caller must not
    // delete the result.
    auto* script = new CQtScript({}, std::move(handler), qApp);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        script->Fail(QStringLiteral("cannot read ") + path);
    script->m_Lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    script->Start();
    return script;
}

void CQtScript::Start() { Schedule(kPollMs); }

void CQtScript::Schedule(int delayMs)
{
    // With `this` as context, a pending timer is dropped if the script is destroyed.
    QTimer::singleShot(delayMs, this, [this] { Step(); });
}

void CQtScript::Fail(const QString& why)
{
    // m_Index counts from 0 and includes blank and comment lines, so the number printed matches
    // the line in the file.
    std::fprintf(stderr, "script: line %d: %s\n", m_Index + 1, why.toUtf8().constData());
    std::fflush(stderr);
    // _Exit runs no destructors or exit handlers and need not flush streams, hence the fflush
    // before it.
    std::_Exit(3);
}

void CQtScript::Step()
{
    while (m_Index < m_Lines.size()) {
        const QString line = m_Lines[m_Index].trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            break;
        ++m_Index;
    }
    // At the end of the list no timer is set: the script stops, but the program keeps running.
    if (m_Index >= m_Lines.size())
        return;
    const QString line = m_Lines[m_Index].trimmed();
    // "click Save As" gives the keyword "click" and the argument "Save As"; inner spaces are kept.
    const QString keyword = line.section(QLatin1Char(' '), 0, 0);
    const QString argument = line.section(QLatin1Char(' '), 1).trimmed();
    std::function<void()> act;
    Result r = Run(keyword, argument, act);
    // Built-in keywords come first, so a handler cannot replace them. Its Wait result is polled
    // and timed like a built-in one.
    if (r == Result::Unknown && m_Handler)
        r = m_Handler(keyword, argument, act);
    if (r == Result::Unknown)
        Fail(QStringLiteral("unknown step: ") + line);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (r == Result::Wait) {
        // The first Wait only notes the time. The limit applies to one step, since completing a
        // step resets m_WaitingSince to -1.
        if (m_WaitingSince < 0)
            m_WaitingSince = now;
        else if (now - m_WaitingSince > kWaitLimitMs)
            Fail(QStringLiteral("waited too long: ") + line);
        Schedule(kPollMs);
        return;
    }
    std::fprintf(stderr, "script: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
    m_WaitingSince = -1;
    ++m_Index;
    Schedule(keyword == QLatin1String("trigger") ? kSettleMs : kPollMs);
    if (act)
        act();
}

CQtScript::Result CQtScript::Run(const QString& keyword, const QString& arg, std::function<void()>& act)
{
    if (keyword == QLatin1String("click") || keyword == QLatin1String("check")) {
        const bool tick = keyword == QLatin1String("check");
        QAbstractButton* b = FindVisible<QAbstractButton>([&](QAbstractButton* b) {
            return Plain(b->text()) == arg && (!tick || qobject_cast<QCheckBox*>(b));
        });
        if (!b)
            return Result::Wait;
        // `act` runs after Run has returned; the QPointer turns null if the button is destroyed
        // before then.
        QPointer<QAbstractButton> button(b);
        act = [button, tick] {
            // Clicking a ticked box would untick it, so "check" leaves it alone and still counts
            // as done.
            if (button && (!tick || !button->isChecked()))
                button->click();
        };
        return Result::Done;
    }
    if (keyword == QLatin1String("trigger")) {
        QAction* found = nullptr;
        // Searches all top-level windows rather than Reachable(); the test below makes the step
        // wait as long as a modal window is open.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (QAction* a : top->findChildren<QAction*>())
                if (Plain(a->text()) == arg && a->isEnabled()) {
                    found = a;
                    break;
                }
            if (found)
                break;
        }
        if (!found || QApplication::activeModalWidget())
            return Result::Wait;
        QPointer<QAction> action(found);
        act = [action] {
            if (action)
                action->trigger();
        };
        return Result::Done;
    }
    if (keyword == QLatin1String("select")) {
        for (QWidget* w : Reachable()) {
            auto* tree = qobject_cast<QTreeWidget*>(w);
            if (!tree || !tree->isVisible() || !tree->isEnabled())
                continue;
            // Searches nested items too. A tree without a match is passed over, so the text may be
            // in a later one.
            const auto items = tree->findItems(arg, Qt::MatchExactly | Qt::MatchRecursive);
            if (items.isEmpty())
                continue;
            QPointer<QTreeWidget> t(tree);
            QTreeWidgetItem* item = items.front();
            act = [t, item] {
                if (t)
                    t->setCurrentItem(item);
            };
            return Result::Done;
        }
        return Result::Wait;
    }
    if (keyword == QLatin1String("message")) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return Result::Wait;
        // A wrong text fails at once instead of waiting, because an open box is not expected to
        // change its message.
        if (box->text() != arg)
            Fail(QStringLiteral("the message says: ") + box->text());
        // Tries the default button, then the escape button, then the first one, so a box with a
        // lone button and no default can still be closed.
        QAbstractButton* b = box->defaultButton();
        if (!b)
            b = box->escapeButton();
        if (!b && !box->buttons().isEmpty())
            b = box->buttons().front();
        QPointer<QAbstractButton> button(b);
        act = [button] {
            if (button)
                button->click();
        };
        return Result::Done;
    }
    if (keyword == QLatin1String("wait-clipboard") || keyword == QLatin1String("wait-clipboard-gone")) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        const bool has = data && data->hasFormat(CQtClipboard::MimeType(arg.toStdString()));
        // Done when presence equals what the keyword asks: present for "wait-clipboard", absent
        // for "wait-clipboard-gone". `act` stays empty as there is nothing to perform.
        return has == (keyword == QLatin1String("wait-clipboard")) ? Result::Done : Result::Wait;
    }
    if (keyword == QLatin1String("quit")) {
        act = [] {
            QApplication::closeAllWindows();
            // Ends the event loop even if a window refused to close.
            QCoreApplication::exit(0);
        };
        return Result::Done;
    }
    return Result::Unknown;
}
