#pragma once
// Clipboard on QClipboard: format "NAME" travels as MIME type "application/x-veltrin-NAME".
// Works on the GUI thread of a QGuiApplication; elsewhere every call fails.

#include <QString>

#include "platform/Clipboard.h"

class CQtClipboard : public CClipboard
{
public:
    static QString MimeType(std::string_view formatName);

    bool Has(ClipFormat format) override;
    bool Get(ClipFormat format, std::vector<std::uint8_t>& out) override;
    bool Set(ClipFormat format, const void* data, std::size_t size) override;
    bool Clear() override;
};
