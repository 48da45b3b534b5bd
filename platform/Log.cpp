#include "platform/Log.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::mutex& LogMutex()
{
    static std::mutex m;
    return m;
}

std::function<void(const std::string&)>& Sink()
{
    static std::function<void(const std::string&)> sink;
    return sink;
}

}  // namespace

void LogLine(const std::string& line)
{
    std::lock_guard<std::mutex> lock(LogMutex());
    if (Sink()) {
        Sink()(line);
        return;
    }
    std::fprintf(stderr, "Veltrin: %s\n", line.c_str());
}

void SetLogSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard<std::mutex> lock(LogMutex());
    Sink() = std::move(sink);
}
