#pragma once

#include <juce_core/juce_core.h>

/** Where the user's rack presets lie: one ".qrack" file per preset. */
namespace dawrack
{
    /** "RackPresets" in the program's folder of the user's application data (it need not
        exist). */
    juce::File presetDir();
    /** The file of the preset of that name (made legal as a file name) in the folder; it
        need not exist. */
    juce::File presetFile (const juce::String& name);
}
