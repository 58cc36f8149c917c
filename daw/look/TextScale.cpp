#include "TextScale.h"

#include "daw/app/LookFiles.h"

namespace textscale
{

namespace
{
    float& currentFactor()
    {
        static float factor = 1.0f;
        return factor;
    }
}

const juce::Array<int>& steps()
{
    static const juce::Array<int> table { 100, 115, 130, 150, 175 };
    return table;
}

void set (float factor)
{
    currentFactor() = juce::jlimit ((float) steps().getFirst() / 100.0f, (float) steps().getLast() / 100.0f, factor);
}

float get()
{
    return currentFactor();
}

float nextStep (float factor, int direction)
{
    return lookfiles::nextStep (steps(), factor, direction);
}

} // namespace textscale
