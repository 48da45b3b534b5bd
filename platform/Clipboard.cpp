/*
 * Gives format names numeric ids and keeps clipboard data in memory, one block at a time. A name
 * has to be registered before Set accepts its id. Names and blocks each have their own mutex.
 */
#include "platform/Clipboard.h"

namespace {
constexpr ClipFormat kFirstFormat = 0xC000;
}

ClipFormat CClipboard::RegisterFormat(std::string_view name)
{
    if (name.empty())
        return 0;
    std::lock_guard<std::mutex> lock(m_NamesMutex);
    const auto it = m_Ids.find(name);
    if (it != m_Ids.end())
        return it->second;
    // The id is the base plus the number of names so far, so the third name gets 0xC002. Removing
    // a name would let an id be given out twice.
    const ClipFormat id = kFirstFormat + static_cast<ClipFormat>(m_Ids.size());
    m_Ids.emplace(std::string(name), id);
    m_Names.emplace(id, std::string(name));
    return id;
}

std::string CClipboard::FormatName(ClipFormat format) const
{
    std::lock_guard<std::mutex> lock(m_NamesMutex);
    const auto it = m_Names.find(format);
    return it == m_Names.end() ? std::string() : it->second;
}

bool CMemoryClipboard::Has(ClipFormat format)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Blocks.find(format) != m_Blocks.end();
}

bool CMemoryClipboard::Get(ClipFormat format, std::vector<std::uint8_t>& out)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Cleared before the lookup, so a miss leaves no old bytes with the caller.
    out.clear();
    const auto it = m_Blocks.find(format);
    if (it == m_Blocks.end())
        return false;
    out = it->second;
    return true;
}

bool CMemoryClipboard::Set(ClipFormat format, const void* data, std::size_t size)
{
    // FormatName locks and releases the names mutex before m_Mutex is taken, so the two are not
    // nested here. Null data of size 0 stores an empty block.
    if (format == 0 || FormatName(format).empty() || (!data && size))
        return false;
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Setting one format drops the others.
    m_Blocks.clear();
    m_Blocks[format] = std::vector<std::uint8_t>(p, p + size);
    return true;
}

bool CMemoryClipboard::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Blocks.clear();
    return true;
}
