#pragma once
// The program's diagnostic log: one line per event, on standard error unless a sink is set.

#include <functional>
#include <string>

void LogLine(const std::string& line);
// Routes the lines to `sink` (tests); an empty sink restores standard error.
void SetLogSink(std::function<void(const std::string&)> sink);
