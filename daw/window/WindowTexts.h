#pragma once

#include "daw/window/KeyMappings.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Texts of the session window that name a place of this system: the preferences with
    the key that opens them, and where the desktop's settings give a program the microphone. */
namespace windowtexts
{
    /** "Preferences (Ctrl+,)". */
    inline juce::String preferencesWithKey()
    {
        return "Preferences (" + dawui::keyPressText (juce::KeyPress (',', juce::ModifierKeys::commandModifier, 0)) + ")";
    }

    /** Where the desktop's settings let a program use the microphone. */
    inline juce::String microphoneSettings()
    {
        return juce::String::fromUTF8 ("Settings \xe2\x96\xb8 Privacy \xe2\x96\xb8 Microphone");
    }
}
