// Writes the stored renders of the golden test: torvex_golden_writer DIRECTORY [CASE...]
// (tests/golden/data; every case, or only the named ones). Run by hand when a change of sound is intended
// or a case is added; the test suite never runs it.

#include <cstdio>
#include <fstream>

#include "golden/GoldenCases.h"

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s DIRECTORY [CASE...]\n", argv[0]);
        return 2;
    }
    for (const auto& c : golden::cases())
    {
        bool named = argc == 2;
        for (int i = 2; i < argc; ++i)
            named = named || c.name == argv[i];
        if (!named)
            continue;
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
