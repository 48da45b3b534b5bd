/*
 * Runs the prompts of a drawing editor and keeps its system variables. EntSel, GetPoint and GetInt
 * clear the last keyword and go through Input, which asks Raw until an answer satisfies the flags
 * and keywords stored by InitGet. Call InitGet right before the input it is meant for, because the
 * options are dropped when that input ends. ScriptedEditor supplies Raw from a queue of prepared
 * answers, so the same checks run without a user.
 */
#include "cadhost/Editor.h"

#include <algorithm>

#include "cadhost/Database.h"

namespace cadhost {

Editor::Editor() { m_Vars.emplace("WORLDUCS", SysVar(1)); }

// Replaces the previous options altogether. Runs of blanks leave no empty keywords, so "  Yes  No"
// yields Yes and No.
void Editor::InitGet(int flags, std::string_view keywords)
{
    m_Flags = flags;
    m_Keywords.clear();
    std::size_t i = 0;
    while (i < keywords.size()) {
        while (i < keywords.size() && keywords[i] == ' ')
            ++i;
        std::size_t j = i;
        while (j < keywords.size() && keywords[j] != ' ')
            ++j;
        if (j > i)
            m_Keywords.emplace_back(keywords.substr(i, j - i));
        i = j;
    }
}

// Returns the status of the first accepted answer. After kMaxRetries refusals the status is still
// Cancel while out holds the last refused answer, so callers copy from out only on Normal.
InputStatus Editor::Input(Ask kind, std::string_view prompt, const Point3d* base, Answer& out)
{
    InputStatus status = InputStatus::Cancel;
    for (int attempt = 0; attempt < kMaxRetries; ++attempt) {
        out = Raw(kind, prompt, base);
        bool accepted = true;
        switch (out.status) {
        case InputStatus::None: accepted = !(m_Flags & kNoNull); break;
        case InputStatus::Keyword: {
            auto it = std::find_if(m_Keywords.begin(), m_Keywords.end(),
                                   [&](const std::string& k) { return SameName(k, out.keyword); });
            accepted = it != m_Keywords.end();
            // Keep the spelling given to InitGet, not the one in the answer, so callers can
            // compare LastKeyword() with their own text.
            if (accepted)
                m_LastKeyword = *it;
            break;
        }
        case InputStatus::Normal:
            // With kNoZero and kNoNegative both set (2 + 4 = 6), 0 and -3 are asked again and 5
            // passes.
            if (kind == Ask::Integer)
                accepted = !((m_Flags & kNoZero) && out.value == 0) &&
                           !((m_Flags & kNoNegative) && out.value < 0);
            break;
        default: break;
        }
        if (accepted) {
            status = out.status;
            break;
        }
    }
    // Options hold for one input only.
    m_Flags = 0;
    m_Keywords.clear();
    return status;
}

InputStatus Editor::EntSel(std::string_view prompt, ObjectId& id, Point3d& pickPoint)
{
    Answer a;
    m_LastKeyword.clear();
    const InputStatus s = Input(Ask::Entity, prompt, nullptr, a);
    if (s == InputStatus::Normal) {
        id = a.id;
        pickPoint = a.point;
    }
    return s;
}

InputStatus Editor::GetPoint(const Point3d* base, std::string_view prompt, Point3d& point)
{
    Answer a;
    m_LastKeyword.clear();
    const InputStatus s = Input(Ask::Point, prompt, base, a);
    if (s == InputStatus::Normal)
        point = a.point;
    return s;
}

InputStatus Editor::GetInt(std::string_view prompt, int& value)
{
    Answer a;
    m_LastKeyword.clear();
    const InputStatus s = Input(Ask::Integer, prompt, nullptr, a);
    if (s == InputStatus::Normal)
        value = a.value;
    return s;
}

void Editor::GrDraw(const Point3d& from, const Point3d& to, int color, bool highlight)
{
    m_Vectors.push_back({from, to, color, highlight});
}

// Scans instead of calling find because names match by SameName, not by the map's ordering.
bool Editor::GetVar(std::string_view name, SysVar& value) const
{
    for (const auto& [key, v] : m_Vars)
        if (SameName(key, name)) {
            value = v;
            return true;
        }
    return false;
}

bool Editor::SetVar(std::string_view name, const SysVar& value)
{
    for (auto& [key, v] : m_Vars)
        if (SameName(key, name)) {
            // The variant index is the type: WORLDUCS starts as an int, so setting it to the
            // double 1.0 is refused.
            if (v.index() != value.index())
                return false;
            v = value;
            return true;
        }
    m_Vars.emplace(std::string(name), value);
    return true;
}

void ScriptedEditor::QueueEntity(ObjectId id, Point3d pick)
{
    Answer a;
    a.status = InputStatus::Normal;
    a.id = id;
    a.point = pick;
    m_Answers.push_back(a);
}

void ScriptedEditor::QueuePoint(Point3d p)
{
    Answer a;
    a.status = InputStatus::Normal;
    a.point = p;
    m_Answers.push_back(a);
}

void ScriptedEditor::QueueInt(int v)
{
    Answer a;
    a.status = InputStatus::Normal;
    a.value = v;
    m_Answers.push_back(a);
}

void ScriptedEditor::QueueKeyword(std::string keyword)
{
    Answer a;
    a.status = InputStatus::Keyword;
    a.keyword = std::move(keyword);
    m_Answers.push_back(a);
}

void ScriptedEditor::QueueStatus(InputStatus status)
{
    Answer a;
    a.status = status;
    m_Answers.push_back(a);
}

// Records each attempt, so an answer refused by Input adds another entry to Prompts(). Answers
// leave the queue in order, unchecked against kind, so queue them in the order of the prompts.
Editor::Answer ScriptedEditor::Raw(Ask kind, std::string_view prompt, const Point3d* base)
{
    Prompted p;
    p.kind = kind == Ask::Entity ? "entity" : kind == Ask::Point ? "point" : "int";
    p.prompt = std::string(prompt);
    if (base)
        p.base = *base;
    p.flags = CurrentFlags();
    m_Prompts.push_back(std::move(p));
    m_Output += prompt;
    if (m_Answers.empty())
        return Answer{};  // Cancel
    Answer a = m_Answers.front();
    m_Answers.pop_front();
    return a;
}

}  // namespace cadhost
