#pragma once
// The editor's input on the command line and in the drawing: entity selection with a pick
// point, point input with an optional rubber band, integer input with input options and
// keywords, temporary vectors, system variables and command-line printing.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cadhost/Entities.h"

namespace cadhost {

enum class InputStatus {
    Normal,   // a value was given
    None,     // Enter, space or right click: no value
    Cancel,   // Escape
    Keyword,  // one of the keywords of InitGet; LastKeyword() tells which
    Error,    // a pick that hit no entity
};

// Input options for the next input call only (InitGet).
enum InputFlags : int {
    kNoNull = 1,      // Enter alone is not accepted
    kNoZero = 2,      // 0 is not accepted
    kNoNegative = 4,  // negative values are not accepted
};

using SysVar = std::variant<int, double, std::string>;

// Temporary vector drawn over the drawing until the next redraw.
struct TempVector {
    Point3d From;
    Point3d To;
    int Color = 7;
    bool Highlight = false;
};

class Editor
{
public:
    virtual ~Editor() = default;

    // Options and keywords (blank-separated) for the next input call.
    void InitGet(int flags, std::string_view keywords = {});
    // Asks for one entity; Normal gives its id and the pick point, Error a pick on nothing.
    InputStatus EntSel(std::string_view prompt, ObjectId& id, Point3d& pickPoint);
    // Asks for a point; with `base` the editor draws a rubber band from it.
    InputStatus GetPoint(const Point3d* base, std::string_view prompt, Point3d& point);
    InputStatus GetInt(std::string_view prompt, int& value);
    const std::string& LastKeyword() const { return m_LastKeyword; }

    void GrDraw(const Point3d& from, const Point3d& to, int color, bool highlight);
    // Temporary vectors since the last redraw.
    const std::vector<TempVector>& TempVectors() const { return m_Vectors; }
    // Redraws the drawing; temporary vectors are gone.
    virtual void Redraw() { m_Vectors.clear(); }
    virtual void UpdateDisplay() {}

    bool GetVar(std::string_view name, SysVar& value) const;
    // Sets a variable; a variable's type, once set, stays.
    bool SetVar(std::string_view name, const SysVar& value);

    // Prints on the command line.
    virtual void Print(std::string_view text) = 0;
    // Shows the command prompt again after input outside a command.
    virtual void PostCommandPrompt() {}
    // Gives the keyboard focus to the drawing view.
    virtual void FocusDrawingView() {}

protected:
    Editor();

    // One raw answer from the user to a prompt. What the options refuse is asked again.
    struct Answer {
        InputStatus status = InputStatus::Cancel;
        ObjectId id = kNullId;
        Point3d point;
        int value = 0;
        std::string keyword;
    };
    enum class Ask { Entity, Point, Integer };
    virtual Answer Raw(Ask kind, std::string_view prompt, const Point3d* base) = 0;
    // Number of refused answers after which the input counts as cancelled.
    static constexpr int kMaxRetries = 100;
    // Options and keywords in force for the input being asked.
    int CurrentFlags() const { return m_Flags; }
    const std::vector<std::string>& CurrentKeywords() const { return m_Keywords; }

private:
    InputStatus Input(Ask kind, std::string_view prompt, const Point3d* base, Answer& out);
    int m_Flags = 0;
    std::vector<std::string> m_Keywords;
    std::string m_LastKeyword;
    std::vector<TempVector> m_Vectors;
    std::map<std::string, SysVar, std::less<>> m_Vars;
};

// Scripted editor for tests: answers come from a queue, everything printed and asked is
// recorded. An empty queue answers Cancel, so no test ever waits.
class ScriptedEditor : public Editor
{
public:
    struct Prompted {
        std::string kind;  // "entity", "point" or "int"
        std::string prompt;
        std::optional<Point3d> base;
        int flags = 0;
    };

    void QueueEntity(ObjectId id, Point3d pick = {});
    void QueuePoint(Point3d p);
    void QueueInt(int v);
    void QueueKeyword(std::string keyword);
    void QueueStatus(InputStatus status);  // None, Cancel or Error

    void Print(std::string_view text) override { m_Output += text; }
    void PostCommandPrompt() override { ++m_PromptsPosted; }
    void FocusDrawingView() override { ++m_FocusCount; }
    void UpdateDisplay() override { ++m_Updates; }

    const std::string& Output() const { return m_Output; }
    void ClearOutput() { m_Output.clear(); }
    const std::vector<Prompted>& Prompts() const { return m_Prompts; }
    std::size_t Pending() const { return m_Answers.size(); }
    int PromptsPosted() const { return m_PromptsPosted; }
    int FocusCount() const { return m_FocusCount; }
    int Updates() const { return m_Updates; }

protected:
    Answer Raw(Ask kind, std::string_view prompt, const Point3d* base) override;

private:
    std::deque<Answer> m_Answers;
    std::string m_Output;
    std::vector<Prompted> m_Prompts;
    int m_PromptsPosted = 0;
    int m_FocusCount = 0;
    int m_Updates = 0;
};

}  // namespace cadhost
