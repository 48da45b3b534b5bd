#pragma once
// Own 15-bit pseudo-random generator: values 0..32767, the same sequence on every platform.

#include <cstdint>

class CRand15
{
public:
    static constexpr int kMax = 32767;
    explicit CRand15(std::uint32_t seed = 1) : m_State(seed) {}
    void Seed(std::uint32_t seed) { m_State = seed; }
    int Next()
    {
        m_State = m_State * 1103515245u + 12345u;
        return static_cast<int>((m_State >> 16) & 0x7fffu);
    }

private:
    std::uint32_t m_State;
};

// Process-wide generator (thread-safe), seeded with 1 at start.
int Rand15();
void SRand15(std::uint32_t seed);
