#pragma once

#include <juce_core/juce_core.h>

/** The device order of a chain as the brain's co-edits name it. */
namespace didudad
{
    /** The entry's "after" text escaped as a URL parameter value, or "-" without one. */
    juce::String placeToken (const juce::var& entry);

    /** "order=" + the device tokens ("type#occurrence", counted per type from 0) joined by
        ",", then "&after=" + the placement tokens of the same entries. The fader ("gain")
        and entries without a type are not devices of the order. */
    juce::String orderQuery (const juce::var& chain);
}
