#pragma once

#include <cstdint>
#include <string>

// Output-log text of a status code; every code without a text of its own, 101
// included, gives the text for an unknown error.
std::string GetErrorText(int32_t code);
