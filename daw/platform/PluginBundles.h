#pragma once

#include <juce_core/juce_core.h>

/** What the system tells of plug-in code: the loaded image that holds a code address, and
    the components a plug-in bundle declares. */
namespace dawplatform
{
    /** The path of the loaded image (executable or shared library) that holds a code
        address, from the dynamic loader; empty when it cannot tell. Async-signal-safe in
        practice on glibc; answers a pointer into the loader's own tables, or null. */
    const char* imageOfAddress (unsigned long long address) noexcept;
}

namespace dawsession
{
    /** The Audio Unit components a bundle declares ("type,subtype,manufacturer" each).
        Linux has no Audio Units: always empty. */
    juce::StringArray audioComponentsOfBundle (const juce::String& bundle);
}
