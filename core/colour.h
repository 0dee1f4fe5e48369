// A colour as a red, green, blue triple: the outputs' colours in the analysis
// state and the pen, brush and font colours of the canvas.
#pragma once

#include <cstdint>

struct TColour {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    friend bool operator==(TColour, TColour) = default;
};
