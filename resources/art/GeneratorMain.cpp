// torvex-artgen: draws every picture the editor loads into <out>/Image and <out>/Image2x.
//   torvex-artgen --out <folder>     write the pictures
//   torvex-artgen --list             print each picture's path and 1x size

#include "ArtSet.h"

#include "ui/toolkit/VxFonts.h"

#include <iostream>

int main(int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    const art::ArtSet set = art::buildCatalogue();

    if (args.contains("--list"))
    {
        for (const auto& p : set.pictures())
            std::cout << p.path << ' ' << p.width << ' ' << p.height << '\n';
        return 0;
    }

    const int outIndex = args.indexOf("--out");
    if (outIndex < 0 || outIndex + 1 >= args.size())
    {
        std::cerr << "usage: torvex-artgen --out <folder> | --list\n";
        return 2;
    }

    // Art drawn with a fallback family would ship the wrong letters: refuse instead.
    for (auto [family, style] : {std::pair{vx_fonts::roboto, "Regular"}, std::pair{vx_fonts::roboto, "Bold"},
                                 std::pair{vx_fonts::bebasNeue, "Bold"}})
        if (!vx_fonts::isInstalled(family, style))
        {
            std::cerr << "torvex-artgen: font " << family << ' ' << style
                      << " is not installed (scripts/setup.sh installs fonts-roboto and fonts-bebas-neue)\n";
            return 1;
        }

    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile(args[outIndex + 1]);
    juce::String error;
    if (!art::writeAll(set, out, error))
    {
        std::cerr << "torvex-artgen: " << error << '\n';
        return 1;
    }
    std::cout << "torvex-artgen: " << set.pictures().size() << " pictures at 1x and 2x in "
              << out.getFullPathName() << '\n';
    return 0;
}
