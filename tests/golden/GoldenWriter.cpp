// Writes the stored renders of the golden test: torvex_golden_writer DIRECTORY (tests/golden/data).
// Run by hand when a change of sound is intended; the test suite never runs it.

#include <cstdio>
#include <fstream>

#include "golden/GoldenCases.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    for (const auto& c : golden::cases())
    {
        const auto samples = golden::render(c);
        const std::string path = std::string(argv[1]) + "/" + golden::fileName(c);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(samples.data()),
                  (std::streamsize)(samples.size() * sizeof(float)));
        if (!out)
        {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s: %zu frames\n", path.c_str(), samples.size() / 2);
    }
    return 0;
}
