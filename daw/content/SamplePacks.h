#pragma once

#include <juce_core/juce_core.h>

namespace samplepacks
{
    /** True when the value holds an integer, a 64-bit integer or a finite floating-point
        number. Whenever the value holds a number, it is written to out as a double (also a
        non-finite one, which answers false); any other value, texts included, answers false
        and leaves out untouched. */
    bool isNumber (const juce::var& value, double& out);
}
