#pragma once

#include <string>
#include <vector>

class CMySlide;

namespace examples {

// Client size of the drawing view in the program's default main window (1200 x 800 with
// the ribbon, the status bar and both panes at their default sizes).
inline constexpr int kDefaultViewWidth = 884;
inline constexpr int kDefaultViewHeight = 428;

struct ExampleProject {
    const char* file;                // file name of the project
    void (*build)(CMySlide& slide);  // fills a new model
    bool calculated = false;         // saved after a calculation, in the query state
};

// The example projects, in the order they are written.
const std::vector<ExampleProject>& ExampleProjects();

// The example written under that file name; null when there is none.
const ExampleProject* FindExample(const std::string& file);

// Calculates a checked model as the calculate command does and waits for the end; true when the
// run finished with a result.
bool RunCalculation(CMySlide& slide);

// Writes one example to path, checked and ready to calculate, or calculated and in the query
// state; false on any failure.
bool WriteExample(const ExampleProject& example, const std::string& path);

}  // namespace examples
