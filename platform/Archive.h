#pragma once
// Little-endian binary archive over a byte buffer: 32-bit signed integers and doubles.

#include <cstddef>
#include <cstdint>
#include <vector>

class CArchiveWriter
{
public:
    void WriteInt32(std::int32_t v);
    void WriteDouble(double v);
    void WriteBytes(const void* data, std::size_t size);
    const std::vector<std::uint8_t>& Data() const { return m_Data; }
    std::vector<std::uint8_t> Take() { return std::move(m_Data); }
    std::size_t Size() const { return m_Data.size(); }

private:
    std::vector<std::uint8_t> m_Data;
};

// Reads from a buffer that must outlive the reader. A short read fails, sets the value to 0
// and makes every later read fail too.
class CArchiveReader
{
public:
    CArchiveReader(const void* data, std::size_t size)
        : m_Data(static_cast<const std::uint8_t*>(data)), m_Size(data ? size : 0)
    {
    }
    explicit CArchiveReader(const std::vector<std::uint8_t>& data)
        : CArchiveReader(data.data(), data.size())
    {
    }

    bool ReadInt32(std::int32_t& v);
    bool ReadDouble(double& v);
    bool ReadBytes(void* out, std::size_t size);

    std::size_t Remaining() const { return m_Failed ? 0 : m_Size - m_Pos; }
    std::size_t Position() const { return m_Pos; }
    bool AtEnd() const { return Remaining() == 0; }
    bool Failed() const { return m_Failed; }
    // True when `count` (as read from outside) is in 0..maxCount and `count` items of
    // `bytesEach` bytes fit in what is left; check before allocating.
    bool CountFits(std::int64_t count, std::size_t bytesEach, std::int64_t maxCount) const;

private:
    const std::uint8_t* m_Data;
    std::size_t m_Size;
    std::size_t m_Pos = 0;
    bool m_Failed = false;
};
