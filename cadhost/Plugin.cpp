/*
 * Finds plug-ins in the registry store, loads their shared objects and passes them the load and
 * unload messages. Registrations read from a product key go to LoadRegistered, which filters them
 * and hands each file to Load. Load adds a record to m_Loaded once the plug-in has accepted Init,
 * and the order of that list is the load order that UnloadAll walks backwards. Unloading takes the
 * record out first, then sends Unload, and closes the file last.
 */
#include "cadhost/Plugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/CadVersions.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace cadhost {

namespace {

// An empty first part adds no separator, so the result never starts with a stray backslash.
std::string Join(std::string_view a, std::string_view b)
{
    std::string out(a);
    if (!out.empty())
        out += '\\';
    out += b;
    return out;
}

// `depth` is the number of levels still to descend. Starting with 5 at "SOFTWARE", the last keys
// looked into lie five levels below it. An "Applications" key reports its parent and is not
// searched itself.
void FindProductKeys(CRegistry& registry, const std::string& key, int depth,
                     std::vector<std::string>& out)
{
    for (const std::string& sub : registry.SubKeys(HKEY_CURRENT_USER, key)) {
        if (SameName(sub, "Applications")) {
            out.push_back(key);
            continue;
        }
        if (depth > 0)
            FindProductKeys(registry, Join(key, sub), depth - 1, out);
    }
}

}  // namespace

std::vector<PluginRegistration> RegisteredPlugins(CRegistry& registry, std::string_view productKey)
{
    std::vector<PluginRegistration> out;
    const std::string apps = Join(productKey, "Applications");
    for (const std::string& name : registry.SubKeys(HKEY_CURRENT_USER, apps)) {
        const std::string key = Join(apps, name);
        PluginRegistration reg;
        reg.Name = name;
        // `size` goes in as the room available and comes back as the length. A value of another
        // type or length leaves LoadCtrls at 0, without the start-up bit.
        std::uint32_t type = 0, value = 0, size = sizeof(value);
        if (registry.QueryValue(HKEY_CURRENT_USER, key, "LOADCTRLS", &type, &value, &size) ==
                RegStatus::Success &&
            type == REG_DWORD && size == sizeof(value))
            reg.LoadCtrls = value;
        // Asked twice: first without a buffer for the length, then for the bytes. The limit of 1
        // MiB keeps a damaged length from causing a huge allocation. On failure Loader stays
        // empty, and LoadRegistered passes the entry over.
        std::uint32_t needed = 0;
        if (registry.QueryValue(HKEY_CURRENT_USER, key, "LOADER", &type, nullptr, &needed) ==
                RegStatus::Success &&
            type == REG_SZ && needed > 0 && needed < (1u << 20)) {
            std::vector<std::uint8_t> bytes(needed);
            std::uint32_t got = needed;
            if (registry.QueryValue(HKEY_CURRENT_USER, key, "LOADER", &type, bytes.data(), &got) ==
                RegStatus::Success)
                reg.Loader = Utf16LeBytesToUtf8(bytes.data(), got);
        }
        out.push_back(std::move(reg));
    }
    return out;
}

std::vector<std::string> ProductKeysWithApplications(CRegistry& registry)
{
    std::vector<std::string> out;
    FindProductKeys(registry, "SOFTWARE", 5, out);
    return out;
}

std::string HostProductKey()
{
    // Stays empty when no row of the table names the plug-in file.
    std::string key;
    for (const CAcadVersionRow& row : AcadVersionTable())
        if (row.file64 == kHostPluginFile)
            key = row.productKey;  // the table runs from old to new
    return key;
}

bool RegisterHostProduct(CRegistry& registry)
{
    const std::string key = HostProductKey();
    if (registry.OpenKey(HKEY_CURRENT_USER, key) == RegStatus::Success)
        return true;
    return registry.CreateKey(HKEY_CURRENT_USER, key) == RegStatus::Success;
}

// Each plug-in is handed m_Host while unloading, so the host must outlive the loader.
PluginLoader::~PluginLoader() { UnloadAll(); }

bool PluginLoader::Load(const std::string& path, std::string& error)
{
    const auto loaded = Find(path);
    if (loaded != m_Loaded.end()) {
        if (loaded->Entry(AppMsg::Init, &m_Host) != 0)
            return true;
        error = "应用程序拒绝加载";
        return false;
    }
    // RTLD_NOW resolves the functions here, so a missing one fails the load instead of a later
    // call. RTLD_LOCAL keeps one plug-in's symbols from serving another, as they all export the
    // same entry point name.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // The loader's own reason (in English) goes to the developer's standard error only.
        const char* why = dlerror();
        std::fprintf(stderr, "cadhost: %s\n", why ? why : path.c_str());
        error = ::access(path.c_str(), R_OK) != 0 ? "找不到文件或无法读取"
                                                  : "不是可加载的应用程序文件，或缺少它所需的库";
        return false;
    }
    void* sym = dlsym(handle, kEntryPointName);
    if (!sym) {
        error = "不是本程序可加载的应用程序（没有入口函数）";
        dlclose(handle);
        return false;
    }
    EntryPointFn entry;
    // C++ does not promise a cast from an object pointer to a function pointer, so the bytes are
    // copied.
    std::memcpy(&entry, &sym, sizeof(entry));
    if (entry(AppMsg::Init, &m_Host) == 0) {
        error = "应用程序拒绝加载";
        dlclose(handle);
        return false;
    }
    m_Loaded.push_back({path, handle, entry});
    return true;
}

bool PluginLoader::Unload(const std::string& path)
{
    const auto it = Find(path);
    if (it == m_Loaded.end())
        return false;
    // A copy, because erase ends the life of the record. With the record gone before the message
    // is sent, a nested Unload of the same path finds nothing and cannot close the handle twice.
    const Loaded l = *it;
    m_Loaded.erase(it);
    l.Entry(AppMsg::Unload, &m_Host);
    // Must come after the Unload call returns, since closing may unmap the code being run.
    dlclose(l.Handle);
    return true;
}

std::vector<std::string> PluginLoader::LoadedPaths() const
{
    std::vector<std::string> out;
    for (const Loaded& l : m_Loaded)
        out.push_back(l.Path);
    return out;
}

std::vector<PluginLoader::Loaded>::const_iterator PluginLoader::Find(const std::string& path) const
{
    // Paths are compared as text, so two spellings of one file count as two files.
    return std::find_if(m_Loaded.begin(), m_Loaded.end(),
                        [&](const Loaded& l) { return l.Path == path; });
}

bool PluginLoader::IsLoaded(const std::string& path) const { return Find(path) != m_Loaded.end(); }

int PluginLoader::LoadRegistered(const std::vector<PluginRegistration>& registrations)
{
    int count = 0;
    for (const PluginRegistration& reg : registrations) {
        if (!(reg.LoadCtrls & kLoadOnStartup) || reg.Loader.empty())
            continue;
        // Load would send Init a second time to a file that is already there.
        if (IsLoaded(reg.Loader))
            continue;
        std::string error;
        if (Load(reg.Loader, error))
            ++count;
        else
            m_Host.Ed().Print("\n无法加载 " + reg.Name + "（" + reg.Loader + "）：" + error + "\n");
    }
    return count;
}

void PluginLoader::UnloadAll()
{
    // Takes the last record afresh on each turn, so a plug-in that changes the list while
    // unloading breaks no iterator. Files loaded as A, B, C leave as C, B, A.
    while (!m_Loaded.empty()) {
        Loaded l = m_Loaded.back();
        m_Loaded.pop_back();
        l.Entry(AppMsg::Unload, &m_Host);
        dlclose(l.Handle);
    }
}

}  // namespace cadhost
