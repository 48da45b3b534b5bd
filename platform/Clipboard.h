#pragma once
// Clipboard: formats registered by name, one byte block per format.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

using ClipFormat = std::uint32_t;  // 0 is no format

class CClipboard
{
public:
    virtual ~CClipboard() = default;

    // The same name always gives the same id (ids start at 0xC000); an empty name gives 0.
    ClipFormat RegisterFormat(std::string_view name);
    // Name of a registered format, "" when unknown.
    std::string FormatName(ClipFormat format) const;

    virtual bool Has(ClipFormat format) = 0;
    // Copies the block of `format` into `out`; false (and `out` empty) when there is none.
    virtual bool Get(ClipFormat format, std::vector<std::uint8_t>& out) = 0;
    // Replaces the clipboard's contents with this one block.
    virtual bool Set(ClipFormat format, const void* data, std::size_t size) = 0;
    // Empties the clipboard.
    virtual bool Clear() = 0;

private:
    mutable std::mutex m_NamesMutex;
    std::map<std::string, ClipFormat, std::less<>> m_Ids;
    std::map<ClipFormat, std::string> m_Names;
};

class CMemoryClipboard : public CClipboard
{
public:
    bool Has(ClipFormat format) override;
    bool Get(ClipFormat format, std::vector<std::uint8_t>& out) override;
    bool Set(ClipFormat format, const void* data, std::size_t size) override;
    bool Clear() override;

private:
    std::mutex m_Mutex;
    std::map<ClipFormat, std::vector<std::uint8_t>> m_Blocks;
};
