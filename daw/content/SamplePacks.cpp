#include "SamplePacks.h"

#include <cmath>

namespace samplepacks
{
    bool isNumber (const juce::var& value, double& out)
    {
        if (value.isInt() || value.isInt64())
        {
            out = (double) value;
            return true;
        }

        if (value.isDouble())
        {
            out = (double) value;
            return std::isfinite (out);
        }

        return false;
    }
}
