/*
 * Turns integers and doubles into little-endian bytes and back by shifting, so the result does not
 * depend on the byte order of the machine. The writer appends to a vector, while the reader moves
 * a position through a buffer it does not own. Typed reads go through ReadBytes, which remembers a
 * failure, so a caller can check once after several reads.
 */
#include "platform/Archive.h"

#include <cstring>

void CArchiveWriter::WriteInt32(std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        m_Data.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void CArchiveWriter::WriteDouble(double v)
{
    std::uint64_t u;
    // Copies the bit pattern; a pointer cast would break the aliasing rules.
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 8; ++i)
        m_Data.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void CArchiveWriter::WriteBytes(const void* data, std::size_t size)
{
    if (!data || size == 0)
        return;
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_Data.insert(m_Data.end(), p, p + size);
}

bool CArchiveReader::ReadBytes(void* out, std::size_t size)
{
    // m_Pos never passes m_Size, so the subtraction cannot wrap, whereas m_Pos + size could.
    if (m_Failed || size > m_Size - m_Pos) {
        m_Failed = true;
        if (out && size)
            std::memset(out, 0, size);
        return false;
    }
    if (size)
        std::memcpy(out, m_Data + m_Pos, size);
    m_Pos += size;
    return true;
}

bool CArchiveReader::ReadInt32(std::int32_t& v)
{
    std::uint8_t b[4];
    if (!ReadBytes(b, 4)) {
        v = 0;
        return false;
    }
    // The top byte is widened first because shifting an int of 128 or more by 24 would reach the
    // sign bit.
    const std::uint32_t u = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    v = static_cast<std::int32_t>(u);
    return true;
}

bool CArchiveReader::ReadDouble(double& v)
{
    std::uint8_t b[8];
    if (!ReadBytes(b, 8)) {
        v = 0.0;
        return false;
    }
    std::uint64_t u = 0;
    for (int i = 7; i >= 0; --i)
        u = (u << 8) | b[i];
    std::memcpy(&v, &u, sizeof v);
    return true;
}

bool CArchiveReader::CountFits(std::int64_t count, std::size_t bytesEach, std::int64_t maxCount) const
{
    if (m_Failed || count < 0 || count > maxCount)
        return false;
    if (bytesEach == 0)
        return true;
    // Dividing avoids an overflowing product: 20 bytes left at 8 each allow 2 items.
    return static_cast<std::uint64_t>(count) <= Remaining() / bytesEach;
}
