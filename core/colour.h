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

// The colours of the plot: each output has the colour of its circuit, VC1
// and IL1 yellow, VC2 and IL2 green, VC3 and IL3 red; the axes are yellow, the
// frame, labels and peak ring white on a black background.
inline constexpr TColour Black{0, 0, 0};
inline constexpr TColour White{255, 255, 255};
inline constexpr TColour Yellow{255, 255, 0};
inline constexpr TColour Green{0, 255, 0};
inline constexpr TColour Red{255, 0, 0};
