#pragma once
// Plug-ins: shared objects registered in the registry store under a product key's
// "Applications" subkey (LOADCTRLS with bit 2 = load at start-up, LOADER = the file) and
// loaded with dlopen. A plug-in exports
//   extern "C" int cadhostEntryPoint(cadhost::AppMsg msg, cadhost::Host* host);
// which answers 1 when it handled the message and 0 to refuse loading.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cadhost/Host.h"

class CRegistry;

namespace cadhost {

enum class AppMsg : int { Init = 1, Unload = 2 };
using EntryPointFn = int (*)(AppMsg, Host*);
inline constexpr const char* kEntryPointName = "cadhostEntryPoint";
inline constexpr unsigned kLoadOnStartup = 2;

struct PluginRegistration {
    std::string Name;    // the application subkey
    std::string Loader;  // path of the shared object
    unsigned LoadCtrls = 0;
};

// Applications registered under `productKey` (HKEY_CURRENT_USER), in name order.
std::vector<PluginRegistration> RegisteredPlugins(CRegistry& registry, std::string_view productKey);
// Product keys under HKEY_CURRENT_USER "SOFTWARE" (searched a few levels deep) that have an
// "Applications" subkey.
std::vector<std::string> ProductKeysWithApplications(CRegistry& registry);

// The plug-in file that this host, a 64-bit CAD program, loads.
inline constexpr std::string_view kHostPluginFile = "vtn1023x64.arx";
// The host's own product key: the newest version whose 64-bit plug-in is kHostPluginFile.
std::string HostProductKey();
// Creates the host's product key when it is missing, so that the installer finds this CAD
// program; an existing key is left as it is. False when the store cannot be written.
bool RegisterHostProduct(CRegistry& registry);

class PluginLoader
{
public:
    explicit PluginLoader(Host& host) : m_Host(host) {}
    ~PluginLoader();  // unloads every plug-in, last loaded first
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // Loads one file; false with `error` set (the user's text) when it cannot be opened, has no
    // entry point or refuses the load message. A file loaded already is sent the load message
    // again (it stays loaded once: one unload removes it).
    bool Load(const std::string& path, std::string& error);
    // Sends the unload message and closes the file; false when it is not loaded.
    bool Unload(const std::string& path);
    // Files loaded, in load order.
    std::vector<std::string> LoadedPaths() const;
    bool IsLoaded(const std::string& path) const;
    // Loads each registration with the start-up bit; one file is loaded once. The number
    // loaded; failures are printed on the command line.
    int LoadRegistered(const std::vector<PluginRegistration>& registrations);
    void UnloadAll();
    std::size_t Count() const { return m_Loaded.size(); }

private:
    struct Loaded {
        std::string Path;
        void* Handle = nullptr;
        EntryPointFn Entry = nullptr;
    };
    std::vector<Loaded>::const_iterator Find(const std::string& path) const;
    Host& m_Host;
    std::vector<Loaded> m_Loaded;
};

}  // namespace cadhost
