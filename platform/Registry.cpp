#include "platform/Registry.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/Text.h"

namespace {

constexpr int kBusyTimeoutMs = 10000;

// Key path without empty components, joined by single backslashes.
std::string CleanPath(std::string_view path)
{
    std::string out;
    std::size_t i = 0;
    while (i < path.size()) {
        const std::size_t j = path.find('\\', i);
        const std::size_t end = j == std::string_view::npos ? path.size() : j;
        if (end > i) {
            if (!out.empty())
                out += '\\';
            out.append(path.substr(i, end - i));
        }
        i = end + 1;
    }
    return out;
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

int RootId(HKEY root) { return static_cast<int>(root); }

std::string HomeDir()
{
    if (const char* h = std::getenv("HOME"); h && *h)
        return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

}  // namespace

std::string CRegistry::DefaultPath()
{
    if (const char* p = std::getenv("VELTRIN_REGISTRY"); p && *p)
        return p;
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
        base = x;
    } else {
        const std::string home = HomeDir();
        if (home.empty())
            return {};
        base = home + "/.config";
    }
    return base + "/Veltrin/registry.db";
}

CRegistry& CRegistry::Shared()
{
    static CRegistry shared;
    static std::mutex openMutex;
    std::lock_guard<std::mutex> lock(openMutex);
    const std::string path = DefaultPath();
    if (!shared.IsOpen() || shared.Path() != path)
        shared.Open(path);
    return shared;
}

bool CRegistry::Open(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Db.Close();
    m_Path = path;
    if (path.empty())
        return false;
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
    }
    if (!m_Db.Open(path, true))
        return false;
    m_Db.SetBusyTimeout(kBusyTimeoutMs);
    // WAL lets readers work while another process writes; without it the busy timeout still serialises.
    m_Db.Exec("pragma journal_mode=WAL;");
    CSqliteTransaction t(m_Db, true);
    if (!t.Begun() ||
        !m_Db.Exec("create table if not exists RegKey(root integer not null,norm text not null,path "
                   "text not null,"
                   "primary key(root,norm));"
                   "create table if not exists RegValue(root integer not null,keynorm text not null,"
                   "namenorm text not null,name text not null,type integer not null,data blob not null,"
                   "primary key(root,keynorm,namenorm));") ||
        !t.Commit()) {
        m_Db.Close();
        return false;
    }
    return true;
}

void CRegistry::Close()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Db.Close();
}

bool CRegistry::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Db.IsOpen();
}

// Inserts the key and every missing parent; inside the caller's transaction.
bool CRegistry::EnsureKey(HKEY root, const std::string& norm, const std::string& path)
{
    CSqliteStmt st(m_Db, "insert or ignore into RegKey(root,norm,path) values(@root,@norm,@path);");
    std::size_t pos = 0;
    while (true) {
        const std::size_t j = norm.find('\\', pos);
        const std::size_t end = j == std::string::npos ? norm.size() : j;
        st.Reset();
        st.BindInt("@root", RootId(root));
        st.BindText("@norm", std::string_view(norm).substr(0, end));
        st.BindText("@path", std::string_view(path).substr(0, end));
        st.Step();
        if (st.Failed())
            return false;
        if (j == std::string::npos)
            break;
        pos = j + 1;
    }
    return true;
}

RegStatus CRegistry::CreateKey(HKEY root, std::string_view path)
{
    const std::string clean = CleanPath(path);
    const std::string norm = Lower(clean);
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Db.IsOpen())
        return RegStatus::Failed;
    if (norm.empty())
        return RegStatus::Success;
    CSqliteTransaction t(m_Db, true);
    if (!t.Begun() || !EnsureKey(root, norm, clean) || !t.Commit())
        return RegStatus::Failed;
    return RegStatus::Success;
}

RegStatus CRegistry::OpenKey(HKEY root, std::string_view path)
{
    const std::string norm = Lower(CleanPath(path));
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Db.IsOpen())
        return RegStatus::Failed;
    if (norm.empty())
        return RegStatus::Success;
    CSqliteStmt st(m_Db, "select 1 from RegKey where root=@root and norm=@norm;");
    st.BindInt("@root", RootId(root));
    st.BindText("@norm", norm);
    const int rc = st.Step();
    if (st.Failed())
        return RegStatus::Failed;
    return rc == SQLITE_ROW ? RegStatus::Success : RegStatus::Missing;
}

RegStatus CRegistry::SetValue(HKEY root, std::string_view key, std::string_view name, std::uint32_t type,
                              const void* data, std::size_t size)
{
    if ((!data && size) || size > static_cast<std::size_t>(INT_MAX))
        return RegStatus::Failed;
    const std::string clean = CleanPath(key);
    const std::string norm = Lower(clean);
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Db.IsOpen())
        return RegStatus::Failed;
    CSqliteTransaction t(m_Db, true);
    if (!t.Begun())
        return RegStatus::Failed;
    if (!norm.empty() && !EnsureKey(root, norm, clean))
        return RegStatus::Failed;
    CSqliteStmt st(m_Db, "insert or replace into RegValue(root,keynorm,namenorm,name,type,data) "
                         "values(@root,@keynorm,@namenorm,@name,@type,@data);");
    st.BindInt("@root", RootId(root));
    st.BindText("@keynorm", norm);
    st.BindText("@namenorm", Lower(name));
    st.BindText("@name", name);
    st.BindInt64("@type", type);
    st.BindBlob("@data", data, size);
    st.Step();
    if (!st.Finalize() || !t.Commit())
        return RegStatus::Failed;
    return RegStatus::Success;
}

RegStatus CRegistry::QueryValue(HKEY root, std::string_view key, std::string_view name,
                                std::uint32_t* type, void* data, std::uint32_t* size)
{
    if (data && !size)
        return RegStatus::Failed;
    const std::string norm = Lower(CleanPath(key));
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Db.IsOpen())
        return RegStatus::Failed;
    CSqliteStmt st(
        m_Db,
        "select type,data from RegValue where root=@root and keynorm=@keynorm and namenorm=@namenorm;");
    st.BindInt("@root", RootId(root));
    st.BindText("@keynorm", norm);
    st.BindText("@namenorm", Lower(name));
    const int rc = st.Step();
    if (st.Failed())
        return RegStatus::Failed;
    if (rc != SQLITE_ROW)
        return RegStatus::Missing;
    if (type)
        *type = static_cast<std::uint32_t>(st.ColumnInt64(0));
    const std::string bytes = st.ColumnBlob(1);
    const auto needed = static_cast<std::uint32_t>(bytes.size());
    if (!data) {
        if (size)
            *size = needed;
        return RegStatus::Success;
    }
    if (*size < needed) {
        *size = needed;
        return RegStatus::MoreData;
    }
    if (needed)
        std::memcpy(data, bytes.data(), needed);
    *size = needed;
    return RegStatus::Success;
}

RegStatus CRegistry::DeleteValue(HKEY root, std::string_view key, std::string_view name)
{
    const std::string norm = Lower(CleanPath(key));
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Db.IsOpen())
        return RegStatus::Failed;
    CSqliteStmt st(m_Db,
                   "delete from RegValue where root=@root and keynorm=@keynorm and namenorm=@namenorm;");
    st.BindInt("@root", RootId(root));
    st.BindText("@keynorm", norm);
    st.BindText("@namenorm", Lower(name));
    st.Step();
    if (st.Failed())
        return RegStatus::Failed;
    return m_Db.Changes() > 0 ? RegStatus::Success : RegStatus::Missing;
}

RegStatus CRegistry::DeleteKey(HKEY root, std::string_view path)
{
    const std::string norm = Lower(CleanPath(path));
    if (norm.empty())
        return RegStatus::Failed;  // a root is never deleted
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Db.IsOpen())
        return RegStatus::Failed;
    CSqliteTransaction t(m_Db, true);
    if (!t.Begun())
        return RegStatus::Failed;
    const std::string sub = norm + "\\";
    CSqliteStmt keys(
        m_Db,
        "delete from RegKey where root=@root and (norm=@norm or substr(norm,1,length(@sub))=@sub);");
    keys.BindInt("@root", RootId(root));
    keys.BindText("@norm", norm);
    keys.BindText("@sub", sub);
    keys.Step();
    if (!keys.Finalize())
        return RegStatus::Failed;
    const int removed = m_Db.Changes();
    CSqliteStmt vals(m_Db, "delete from RegValue where root=@root and (keynorm=@norm or "
                           "substr(keynorm,1,length(@sub))=@sub);");
    vals.BindInt("@root", RootId(root));
    vals.BindText("@norm", norm);
    vals.BindText("@sub", sub);
    vals.Step();
    if (!vals.Finalize() || !t.Commit())
        return RegStatus::Failed;
    return removed > 0 ? RegStatus::Success : RegStatus::Missing;
}

std::vector<std::string> CRegistry::SubKeys(HKEY root, std::string_view path)
{
    const std::string norm = Lower(CleanPath(path));
    std::vector<std::string> out;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Db.IsOpen())
        return out;
    const std::string prefix = norm.empty() ? std::string() : norm + "\\";
    CSqliteStmt st(
        m_Db, "select path from RegKey where root=@root and length(norm)>length(@p) and "
              "substr(norm,1,length(@p))=@p and instr(substr(norm,length(@p)+1),'\\')=0 order by norm;");
    st.BindInt("@root", RootId(root));
    st.BindText("@p", prefix);
    while (st.StepRow())
        out.push_back(st.ColumnText(0).substr(prefix.size()));
    return out;
}

std::vector<std::string> CRegistry::ValueNames(HKEY root, std::string_view path)
{
    const std::string norm = Lower(CleanPath(path));
    std::vector<std::string> out;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Db.IsOpen())
        return out;
    CSqliteStmt st(m_Db,
                   "select name from RegValue where root=@root and keynorm=@keynorm order by namenorm;");
    st.BindInt("@root", RootId(root));
    st.BindText("@keynorm", norm);
    while (st.StepRow())
        out.push_back(st.ColumnText(0));
    return out;
}

CRegistry& CRegKey::Store() { return m_Store ? *m_Store : CRegistry::Shared(); }

RegStatus CRegKey::Attach(HKEY root, std::string_view path, RegStatus rc)
{
    if (rc == RegStatus::Success) {
        m_Root = root;
        m_KeyPath = CleanPath(path);
        m_Open = true;
    }
    return rc;
}

RegStatus CRegKey::Open(HKEY root, std::string_view path)
{
    m_Open = false;
    return Attach(root, path, Store().OpenKey(root, path));
}

RegStatus CRegKey::Create(HKEY root, std::string_view path)
{
    m_Open = false;
    return Attach(root, path, Store().CreateKey(root, path));
}

RegStatus CRegKey::SetValue(std::string_view name, std::uint32_t type, const void* data,
                            std::size_t size)
{
    if (!m_Open)
        return RegStatus::Failed;
    return Store().SetValue(m_Root, m_KeyPath, name, type, data, size);
}

RegStatus CRegKey::SetDword(std::string_view name, std::uint32_t value)
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                               static_cast<std::uint8_t>(value >> 16),
                               static_cast<std::uint8_t>(value >> 24)};
    return SetValue(name, REG_DWORD, b, sizeof b);
}

RegStatus CRegKey::SetString(std::string_view name, std::string_view text)
{
    const std::vector<std::uint8_t> bytes = Utf8ToUtf16LeBytes(text, true);
    return SetValue(name, REG_SZ, bytes.data(), bytes.size());
}

RegStatus CRegKey::QueryValue(std::string_view name, std::uint32_t* type, void* data,
                              std::uint32_t* size)
{
    if (!m_Open)
        return RegStatus::Failed;
    return Store().QueryValue(m_Root, m_KeyPath, name, type, data, size);
}

RegStatus CRegKey::DeleteValue(std::string_view name)
{
    if (!m_Open)
        return RegStatus::Failed;
    return Store().DeleteValue(m_Root, m_KeyPath, name);
}

RegStatus CRegKey::DeleteSubKey(std::string_view subkey)
{
    if (!m_Open)
        return RegStatus::Failed;
    const std::string sub = CleanPath(subkey);
    if (sub.empty())
        return RegStatus::Failed;
    return Store().DeleteKey(m_Root, m_KeyPath.empty() ? sub : m_KeyPath + "\\" + sub);
}
