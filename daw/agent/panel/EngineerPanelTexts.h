#pragma once

#include <juce_core/juce_core.h>

/** Texts of the engineer panel that say where things happen on this system. */
namespace engineertexts
{
    /** The Voice button's tooltip: dictation is recognised on this computer. */
    inline juce::String voiceTooltip()
    {
        return juce::String::fromUTF8 ("Voice\nDictate into the message box: click, speak, then click again or press Return to send. "
                                       "The words are recognised on this computer \xe2\x80\x94 no audio leaves it.");
    }
}
