/*
 * Keeps the commands, popup menus and bar order that plug-ins register, and checks an address
 * before it goes to the browser. Commands and popups sit behind unique_ptr, so the raw pointers
 * handed out by Find, Commands, FindPopup and AddPopup survive growth of the vectors; a command
 * pointer dies when RemoveGroup drops its group. Names pass through one lookup, Find, both when a
 * command is added and when it is run, so a name that Add accepts cannot be hidden by an earlier
 * one.
 */
#include "cadhost/Host.h"

#include <algorithm>

#include "cadhost/Database.h"

namespace cadhost {

namespace {

// Takes off one underscore at most: "_slope" gives "slope", "__x" gives "_x". The result is a view
// into the caller's text. The empty test comes first because front() needs a character.
std::string_view WithoutUnderscore(std::string_view name)
{
    return !name.empty() && name.front() == '_' ? name.substr(1) : name;
}

}  // namespace

std::string ShortenedForPrint(std::string_view text)
{
    constexpr std::size_t kShown = 80;
    if (text.size() <= kShown)
        return std::string(text);
    std::size_t cut = kShown;
    // UTF-8 continuation bytes have the form 10xxxxxx. If a three-byte character covers bytes 79
    // to 81, text[80] is such a byte, so the cut steps back to 79 and the whole character is left
    // out.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut)) + "…";
}

bool CommandRegistry::Add(std::string group, std::string globalName, std::string localName, int flags,
                          std::function<void()> function)
{
    if (globalName.empty() || !function)
        return false;
    // Find ignores one leading underscore of a global name, so once "_slope" is registered,
    // "slope" is refused too.
    if (Find(globalName) || (!localName.empty() && Find(localName)))
        return false;
    auto c = std::make_unique<Command>();
    c->Group = std::move(group);
    c->GlobalName = std::move(globalName);
    // Reads the stored name, because globalName has already been moved from. With no local name,
    // "_slope" also gets "slope" as its local name.
    c->LocalName =
        localName.empty() ? std::string(WithoutUnderscore(c->GlobalName)) : std::move(localName);
    c->Flags = flags;
    c->Function = std::move(function);
    m_Commands.push_back(std::move(c));
    return true;
}

int CommandRegistry::RemoveGroup(std::string_view group)
{
    const std::size_t before = m_Commands.size();
    std::erase_if(m_Commands, [&](const auto& c) { return SameName(c->Group, group); });
    return static_cast<int>(before - m_Commands.size());
}

const Command* CommandRegistry::Find(std::string_view name) const
{
    if (name.empty())
        return nullptr;
    for (const auto& c : m_Commands)
        if (SameName(c->LocalName, name) || SameName(c->GlobalName, name) ||
            SameName(WithoutUnderscore(c->GlobalName), WithoutUnderscore(name)))
            return c.get();
    return nullptr;
}

std::vector<const Command*> CommandRegistry::Commands() const
{
    std::vector<const Command*> out;
    for (const auto& c : m_Commands)
        out.push_back(c.get());
    return out;
}

CommandStatus CommandRegistry::Run(std::string_view name)
{
    const Command* c = Find(name);
    if (!c)
        return CommandStatus::Unknown;
    if (m_Depth > 0 && !(c->Flags & kCmdTransparent))
        return CommandStatus::Busy;
    // The function is copied: the command may remove its own group.
    const std::function<void()> f = c->Function;
    // A count, not a flag: when a transparent command ends inside another one the depth goes from
    // 2 to 1, and the registry stays busy for the outer command.
    ++m_Depth;
    f();
    --m_Depth;
    return CommandStatus::Ok;
}

void PopupMenu::AddItem(int index, std::string label, std::string macro)
{
    index = std::clamp(index, 0, static_cast<int>(Items.size()));
    // With three items, index 9 becomes 3 and appends, and -1 becomes 0. Without the clamp the
    // iterator could lie outside the vector.
    Items.insert(Items.begin() + index, MenuItem{std::move(label), std::move(macro), false});
}

void PopupMenu::AddSeparator(int index)
{
    index = std::clamp(index, 0, static_cast<int>(Items.size()));
    Items.insert(Items.begin() + index, MenuItem{"", "", true});
}

PopupMenu* MenuBar::FindPopup(std::string_view name)
{
    for (const auto& p : m_Popups)
        if (p->Name == name)
            return p.get();
    return nullptr;
}

PopupMenu* MenuBar::AddPopup(std::string name)
{
    if (FindPopup(name))
        return nullptr;
    m_Popups.push_back(std::make_unique<PopupMenu>());
    m_Popups.back()->Name = std::move(name);
    if (Changed)
        Changed();
    return m_Popups.back().get();
}

bool MenuBar::OnMenuBar(const PopupMenu* popup) const
{
    return std::find(m_Bar.begin(), m_Bar.end(), popup) != m_Bar.end();
}

bool MenuBar::InsertInMenuBar(PopupMenu* popup, int index)
{
    // The pointer is only compared with the owned popups, so a null or foreign one is refused
    // without being read.
    const bool known =
        std::any_of(m_Popups.begin(), m_Popups.end(), [&](const auto& p) { return p.get() == popup; });
    if (!known || OnMenuBar(popup))
        return false;
    index = std::clamp(index, 0, Count());
    m_Bar.insert(m_Bar.begin() + index, popup);
    if (Changed)
        Changed();
    return true;
}

bool IsWebAddress(std::string_view url)
{
    if (url.size() > kMaxWebAddress)
        return false;
    std::size_t scheme = 0;
    for (std::string_view prefix : {"http://", "https://"})
        if (url.size() > prefix.size() && SameName(url.substr(0, prefix.size()), prefix))
            scheme = prefix.size();
    if (scheme == 0)
        return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        // Plain char may be signed; without the cast the bytes of a non-ASCII character could be
        // negative and count as blanks.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

void BrowserCommand(Host& host, std::string_view argument)
{
    while (!argument.empty() && (argument.front() == ' ' || argument.front() == '\t'))
        argument.remove_prefix(1);
    while (!argument.empty() && (argument.back() == ' ' || argument.back() == '\t'))
        argument.remove_suffix(1);
    if (argument.empty()) {
        host.Ed().Print("\n请在命令后给出网址。\n");
        return;
    }
    const std::string url(argument);
    if (!IsWebAddress(url)) {
        host.Ed().Print("\n不是有效的网址：" + ShortenedForPrint(url) + "\n");
        return;
    }
    // An empty std::function throws when called, so its presence is tested first.
    if (!host.UrlOpenerFn() || !host.UrlOpenerFn()(url))
        host.Ed().Print("\n无法用浏览器打开：" + url + "\n");
}

void Host::SetRoamableRoot(std::string folder)
{
    // An empty folder stays empty; adding the slash would turn it into the file system's root.
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    m_RoamableRoot = std::move(folder);
}

}  // namespace cadhost
