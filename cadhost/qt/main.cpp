// cadhost: the stand-in CAD host. Usage: cadhost [--product-key KEY] [drawing.dxf ...]
#include <QApplication>
#include <clocale>

#include "cadhost/qt/HostWindow.h"
#include "platform/qt/QtPrompts.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("cadhost"));
    SetAppTitle("cadhost");
    cadhost::qt::HostWindow window;
    CQtPrompts prompts(&window);
    SetPrompts(&prompts);
    std::string productKey;
    QStringList files;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--product-key") && i + 1 < args.size())
            productKey = args[++i].toStdString();
        else
            files << args[i];
    }
    window.show();
    window.Start(productKey, files);
    const int rc = app.exec();
    SetPrompts(nullptr);
    return rc;
}
