// Osgrin: registers the CAD plug-in, makes the desktop shortcut and the project-file
// association, and asks for the latest version. The dialog is the whole program.

#include <QApplication>

#include <clocale>

#include "installer/Osgrin.h"
#include "installer/OsgrinDlg.h"
#include "platform/Registry.h"
#include "platform/qt/QtHttpGet.h"
#include "platform/qt/QtPrompts.h"
#ifdef VELTRIN_TEST_HOOKS
#include "platform/qt/QtScript.h"
#endif

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    InstallQtTranslation();  // Qt's buttons in Chinese, as in the other programs
    QCoreApplication::setOrganizationName(
        QStringLiteral("应用程序向导生成的本地应用程序"));  // nothing is stored there
    QCoreApplication::setApplicationName(QStringLiteral("Osgrin"));

    CQtPrompts prompts;
    CQtHttpGet http;
    COsgrin core(CRegistry::Shared(), prompts, http, COsgrinSettings::FromEnvironment());
    COsgrinDlg dlg(core);
    prompts.SetParent(&dlg);
#ifdef VELTRIN_TEST_HOOKS
    CQtScript::StartFromEnvironment();  // tests drive the dialog through a command file
#endif
    dlg.exec();
    return 0;
}
