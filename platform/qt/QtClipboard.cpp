/*
 * Carries blocks of bytes in the program's own formats over the Qt clipboard. Reading and writing
 * turn the ClipFormat into a name and then into a MIME type, and each operation gets the clipboard
 * from one helper whose null result makes it return false. Nothing is kept between calls, so they
 * need no particular order.
 */
#include "platform/qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include <climits>

namespace {
// The system clipboard, or null without a GUI application or off its thread.
QClipboard* Board()
{
    // The cast also gives null for a plain QCoreApplication, which has no clipboard.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    return QGuiApplication::clipboard();
}
}  // namespace

QString CQtClipboard::MimeType(std::string_view formatName)
{
    return QStringLiteral("application/x-veltrin-") +
           QString::fromUtf8(formatName.data(), static_cast<qsizetype>(formatName.size()));
}

bool CQtClipboard::Has(ClipFormat format)
{
    const std::string name = FormatName(format);
    QClipboard* cb = Board();
    if (name.empty() || !cb)
        return false;
    const QMimeData* md = cb->mimeData();
    return md && md->hasFormat(MimeType(name));
}

bool CQtClipboard::Get(ClipFormat format, std::vector<std::uint8_t>& out)
{
    // Emptied first, so that a failed call never leaves old bytes in `out`.
    out.clear();
    const std::string name = FormatName(format);
    QClipboard* cb = Board();
    if (name.empty() || !cb)
        return false;
    const QMimeData* md = cb->mimeData();
    if (!md || !md->hasFormat(MimeType(name)))
        return false;
    const QByteArray bytes = md->data(MimeType(name));
    out.assign(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
               reinterpret_cast<const std::uint8_t*>(bytes.constData()) + bytes.size());
    return true;
}

bool CQtClipboard::Set(ClipFormat format, const void* data, std::size_t size)
{
    const std::string name = FormatName(format);
    QClipboard* cb = Board();
    // Null data is accepted only with size 0, which stores an empty entry.
    if (name.empty() || !cb || (!data && size) || size > static_cast<std::size_t>(INT_MAX))
        return false;
    // The new object replaces the whole clipboard content, so a second Set with another format
    // removes the first one.
    auto* md = new QMimeData;
    md->setData(MimeType(name),
                QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)));
    cb->setMimeData(md);  // the clipboard owns it
    return true;
}

bool CQtClipboard::Clear()
{
    QClipboard* cb = Board();
    if (!cb)
        return false;
    cb->clear();
    return true;
}
