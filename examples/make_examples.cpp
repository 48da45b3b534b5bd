// Writes the example projects, and their slopes as drawings, into the folder given as the
// only argument.
#include <cstdio>
#include <filesystem>
#include <string>

#include "examples/ExampleDrawings.h"
#include "examples/ExampleProjects.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_examples <folder>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    int failed = 0;
    for (const auto& example : examples::ExampleProjects()) {
        const std::string path = (dir / example.file).string();
        if (!examples::WriteExample(example, path) || !examples::WriteExampleDrawing(example, path)) {
            std::fprintf(stderr, "make_examples: cannot write %s\n", path.c_str());
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
