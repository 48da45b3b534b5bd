// Clipboard between two processes on a real X server.
//   clip_peer write NAME HEX   puts the bytes on the clipboard, prints "ready", serves until stdin closes
//   clip_peer read NAME        prints the bytes of NAME in hex, or "none"
//   clip_peer selftest         both directions with a second process; exit code 0 when they agree

#include <QApplication>
#include <QByteArray>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <string>

#include "platform/qt/QtClipboard.h"

namespace {

const char* kFormat = "MY_SLOPE_DATA_FORMAT23";

int Write(QApplication& app, const char* name, const char* hex)
{
    CQtClipboard clip;
    const QByteArray bytes = QByteArray::fromHex(hex);
    if (!clip.Set(clip.RegisterFormat(name), bytes.constData(), static_cast<std::size_t>(bytes.size())))
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] { app.quit(); });
    QTimer::singleShot(30000, &app, [&] { app.quit(); });
    app.exec();
    return 0;
}

QByteArray Read(const char* name)
{
    CQtClipboard clip;
    std::vector<std::uint8_t> out;
    if (!clip.Get(clip.RegisterFormat(name), out))
        return "none";
    return QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size()))
        .toHex();
}

int SelfTest(QApplication& app)
{
    const char* hex = "0100000000000000000000f03f00ff";
    // The other process writes, this one reads.
    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(), {"write", kFormat, hex});
    if (!writer.waitForStarted(10000) || !writer.waitForReadyRead(20000))
        return 3;
    if (!writer.readLine().startsWith("ready"))
        return 4;
    QByteArray got;
    for (int tries = 0; tries < 50 && got != hex; ++tries) {
        got = Read(kFormat);
        if (got != hex) {
            QTimer t;
            t.setSingleShot(true);
            QEventLoop loop;
            QObject::connect(&t, &QTimer::timeout, &loop, &QEventLoop::quit);
            t.start(100);
            loop.exec();
        }
    }
    writer.closeWriteChannel();
    writer.waitForFinished(10000);
    if (got != hex) {
        std::fprintf(stderr, "read %s, expected %s\n", got.constData(), hex);
        return 5;
    }
    // This process writes, the other reads.
    CQtClipboard clip;
    const QByteArray bytes = QByteArray::fromHex("2a000000");
    clip.Set(clip.RegisterFormat("MY_SLOPE_DRAW_FORMAT23"), bytes.constData(),
             static_cast<std::size_t>(bytes.size()));
    QProcess reader;
    reader.start(QCoreApplication::applicationFilePath(), {"read", "MY_SLOPE_DRAW_FORMAT23"});
    // Serve the selection while the reader asks for it.
    while (!reader.waitForFinished(50)) {
        app.processEvents();
        if (reader.state() == QProcess::NotRunning)
            break;
    }
    const QByteArray answer = reader.readAllStandardOutput().trimmed();
    if (answer != "2a000000") {
        std::fprintf(stderr, "peer read %s\n", answer.constData());
        return 6;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 4)
        return Write(app, argv[2], argv[3]);
    if (mode == "read" && argc == 3) {
        std::printf("%s\n", Read(argv[2]).constData());
        return 0;
    }
    if (mode == "selftest")
        return SelfTest(app);
    std::fprintf(stderr, "usage: clip_peer write NAME HEX | read NAME | selftest\n");
    return 1;
}
