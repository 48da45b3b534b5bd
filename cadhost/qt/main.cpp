// cadhost: the stand-in CAD host. Usage: cadhost [--product-key KEY] [drawing.dxf ...]
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <clocale>

#include "cadhost/qt/HostWindow.h"
#include "platform/qt/QtPrompts.h"
#ifdef VELTRIN_TEST_HOOKS
#include "platform/qt/QtScript.h"
#endif

// Builds the window and the prompts object on the stack, sorts the arguments into a product key
// and drawing paths, and hands both to Start before entering the event loop. With test hooks, a
// script callback turns keywords into actions on the same window.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Has to follow the QApplication constructor, which on Unix adopts the user's locale; a
    // decimal comma there would break C number parsing and printing.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("cadhost"));
    SetAppTitle("cadhost");
    // Qt's own dialogs (the file dialog of "ap") in Chinese, as the host's own texts.
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);
    cadhost::qt::HostWindow window;
    CQtPrompts prompts(&window);
    SetPrompts(&prompts);
    std::string productKey;
    QStringList files;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        // "--product-key K a.dxf" gives key K and one drawing; if the option is repeated, the last
        // key wins.
        if (args[i] == QStringLiteral("--product-key") && i + 1 < args.size())
            productKey = args[++i].toStdString();
        else
            files << args[i];
    }
    window.show();
    window.Start(productKey, files);
#ifdef VELTRIN_TEST_HOOKS
    // Tests type commands and click drawing points through a command file.
    CQtScript::StartFromEnvironment(
        [&window](const QString& keyword, const QString& arg, std::function<void()>& act) {
            if (keyword == QLatin1String("type")) {
                act = [&window, arg] { window.Execute(arg); };
                return CQtScript::Result::Done;
            }
            if (keyword == QLatin1String("click-at")) {
                const QStringList xy = arg.split(QLatin1Char(','));
                bool okX = false, okY = false;
                const double x = xy.value(0).toDouble(&okX), y = xy.value(1).toDouble(&okY);
                if (xy.size() != 2 || !okX || !okY)
                    return CQtScript::Result::Unknown;
                // A click is held back until a question is open to take it.
                if (!window.Ed().Asking())
                    return CQtScript::Result::Wait;
                act = [&window, x, y] { emit window.DrawingCanvas()->Clicked({x, y, 0.0}, false); };
                return CQtScript::Result::Done;
            }
            return CQtScript::Result::Unknown;
        });
#endif
    const int rc = app.exec();
    // Unregistered here because prompts is a local that dies when main returns.
    SetPrompts(nullptr);
    return rc;
}
