/*
 * Looks up which loaded image holds a code address, with null for address 0 or a failed lookup,
 * and lists no bundle components.
 */
#include "daw/platform/PluginBundles.h"

#include <dlfcn.h>

namespace dawplatform
{
    const char* imageOfAddress (unsigned long long address) noexcept
    {
        Dl_info info {};

        if (address == 0 || ::dladdr (reinterpret_cast<void*> (address), &info) == 0)
            return nullptr;

        return info.dli_fname;
    }
}

namespace dawsession
{
    juce::StringArray audioComponentsOfBundle (const juce::String&)
    {
        return {};
    }
}
