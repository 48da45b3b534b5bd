#pragma once

#include <string>
#include <vector>

class CMySlide;

namespace examples {

struct ExampleProject {
    const char* file;                // file name of the project
    void (*build)(CMySlide& slide);  // fills a new model
};

// The example projects, in the order they are written.
const std::vector<ExampleProject>& ExampleProjects();

// Writes one example, checked and ready to calculate, to path; false on any failure.
bool WriteExample(const ExampleProject& example, const std::string& path);

}  // namespace examples
