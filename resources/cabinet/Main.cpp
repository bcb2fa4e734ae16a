// Writes the cabinet impulse response the engine compiles in:
//   torvex-cabinet-generator > resources/cabinet/CabinetImpulse.inc
#include "CabinetGenerator.h"

#include <iostream>

int main()
{
    const auto samples = cabinet_generator::generate();
    if (samples.empty())
    {
        std::cerr << "no response meets every figure\n";
        return 1;
    }
    std::cout << cabinet_generator::toSource(samples);
    return 0;
}
