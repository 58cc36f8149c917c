#pragma once

#include <cstdint>

/** The clamp ranges of the built-in devices' parameters: one process-wide table, shared by the
    chain engine's live writes, the device targets of automation and modifiers, and the chain view.
    Kinds: 0 clamp to [lo, hi]; 1 the nearest of 6, 12, 24, 48, 96 dB/oct (a tie keeps the lower);
    2 the largest of 8, 4, 2 reached, else 1, then at most hi; 3 whole number 1..3 by truncation;
    4 round to nearest (ties to even), then clamp; 5 24 when at least 18, else 12. */
struct ParamClamp
{
    const char* type;
    const char* param;
    float lo, hi;
    std::uint8_t kind;
};

inline constexpr int kDeviceParamClampCount = 192;
extern const ParamClamp kDeviceParamClamps[kDeviceParamClampCount];

/** The row of (type, param) by exact compare, first match; null when there is none. */
const ParamClamp* findDeviceParamClamp (const char* type, const char* param) noexcept;

/** Conditions a value by a row's kind; a NaN becomes lo first. */
float clampDeviceParam (const ParamClamp& row, float value) noexcept;
