/*
 * Guards one shared generator with a mutex, so all threads draw from a single sequence.
 */
#include "platform/Rand15.h"

#include <mutex>

namespace {
std::mutex g_RandMutex;
CRand15 g_Rand;
}  // namespace

int Rand15()
{
    std::lock_guard<std::mutex> lock(g_RandMutex);
    return g_Rand.Next();
}

void SRand15(std::uint32_t seed)
{
    std::lock_guard<std::mutex> lock(g_RandMutex);
    g_Rand.Seed(seed);
}
