#include "platform/Registry.h"

// Store not written yet: every call fails.
std::string CRegistry::DefaultPath() { return {}; }
CRegistry& CRegistry::Shared() {
  static CRegistry r;
  return r;
}
bool CRegistry::Open(const std::string&) { return false; }
void CRegistry::Close() {}
bool CRegistry::IsOpen() const { return false; }
RegStatus CRegistry::CreateKey(HKEY, std::string_view) { return RegStatus::Failed; }
RegStatus CRegistry::OpenKey(HKEY, std::string_view) { return RegStatus::Failed; }
RegStatus CRegistry::SetValue(HKEY, std::string_view, std::string_view, std::uint32_t, const void*, std::size_t) { return RegStatus::Failed; }
RegStatus CRegistry::QueryValue(HKEY, std::string_view, std::string_view, std::uint32_t*, void*, std::uint32_t*) { return RegStatus::Failed; }
RegStatus CRegistry::DeleteValue(HKEY, std::string_view, std::string_view) { return RegStatus::Failed; }
RegStatus CRegistry::DeleteKey(HKEY, std::string_view) { return RegStatus::Failed; }
std::vector<std::string> CRegistry::SubKeys(HKEY, std::string_view) { return {}; }
std::vector<std::string> CRegistry::ValueNames(HKEY, std::string_view) { return {}; }
bool CRegistry::EnsureKey(HKEY, const std::string&, const std::string&) { return false; }

CRegistry& CRegKey::Store() { return m_Store ? *m_Store : CRegistry::Shared(); }
RegStatus CRegKey::Open(HKEY, std::string_view) { return RegStatus::Failed; }
RegStatus CRegKey::Create(HKEY, std::string_view) { return RegStatus::Failed; }
RegStatus CRegKey::SetValue(std::string_view, std::uint32_t, const void*, std::size_t) { return RegStatus::Failed; }
RegStatus CRegKey::SetDword(std::string_view, std::uint32_t) { return RegStatus::Failed; }
RegStatus CRegKey::SetString(std::string_view, std::string_view) { return RegStatus::Failed; }
RegStatus CRegKey::QueryValue(std::string_view, std::uint32_t*, void*, std::uint32_t*) { return RegStatus::Failed; }
RegStatus CRegKey::DeleteValue(std::string_view) { return RegStatus::Failed; }
RegStatus CRegKey::DeleteSubKey(std::string_view) { return RegStatus::Failed; }
