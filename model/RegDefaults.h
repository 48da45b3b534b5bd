#pragma once
// New-project defaults kept under HKEY_CURRENT_USER\Software\Veltrin\Veltrin\Settings.

#include <string>
#include <string_view>

#include "platform/Registry.h"

class CMySlide;
class CSetting;
class CSurfaceData;

inline constexpr std::string_view kSettingsKey = "Software\\Veltrin\\Veltrin\\Settings";

// Copies the 24 defaults into the model's settings, search steps and display bounds.
// A missing value is written back from the built-in default; a value outside the range
// its dialog allows is replaced in memory by the built-in default, the registry keeps it.
// Without a store the shared one is used.
void LoadDefaultsFromRegistry(CMySlide& slide, CRegistry* store = nullptr);

// The "设为默认" writers: the project settings (without Direction), the search steps of
// search mode 1, 2 or 3 (mode 0 writes nothing), and the slip-surface display bounds.
void WriteSettingDefaults(const CSetting& setting, CRegistry* store = nullptr);
void WriteSearchDefaults(int mode, const CSurfaceData& surface, CRegistry* store = nullptr);
void WriteDispDefaults(double dispMin, double dispMax, CRegistry* store = nullptr);

// Stores the number as REG_SZ "%.3f" with its terminating zero.
void WriteRegDouble(CRegKey& key, std::string_view name, double value);
// Reads the value into `value`, or writes `value` back when the value is missing.
// A text that is no number reads as 0.0. False when `value` did not take a stored value.
bool ReadRegDouble(CRegKey& key, std::string_view name, double& value);
// The same for the project name as text.
bool ReadRegPrjName(CRegKey& key, std::string& name);
// A whole number: 4 bytes of any type; a missing or longer value is written back as REG_DWORD.
bool ReadRegDword(CRegKey& key, std::string_view name, int& value);
