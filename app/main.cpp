// The Veltrin23 program.

#include <clocale>

#include <QApplication>
#include <QStringList>

#include "app/MorvastApp.h"
#include "app/StartView.h"
#include "model/ClipData.h"
#include "platform/Prompts.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtPrompts.h"
#ifdef VELTRIN_TEST_HOOKS
#include "platform/qt/QtScript.h"
#endif

// Sets up the engine, the application and the process-wide services, then runs the event loop only
// if InitInstance succeeds; otherwise the exit code stays 0.
int main(int argc, char* argv[])
{
    PrepareBrowserEngine();
    // On Unix this constructor takes the locale from the environment, so the numeric part is reset
    // after it, not before.
    QApplication app(argc, argv);
    // Numbers as text never follow the locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Veltrin"));
    QApplication::setOrganizationName(QStringLiteral("Veltrin"));
    QApplication::setDesktopFileName(QString::fromStdString(theApp.m_strAppID));

    CQtClipboard clipboard;
    SetAppClipboard(&clipboard);
    CQtPrompts prompts;
    SetPrompts(&prompts);

    QStringList args = QApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    int rc = 0;
    if (theApp.InitInstance(args)) {
#ifdef VELTRIN_TEST_HOOKS
        CQtScript::StartFromEnvironment();  // tests drive the program through a command file
#endif
        rc = app.exec();
    }
    // Runs even when InitInstance has failed.
    theApp.ExitInstance();

    // Both objects live on this stack, so the global pointers are cleared before they are
    // destroyed.
    SetPrompts(nullptr);
    SetAppClipboard(nullptr);
    return rc;
}
