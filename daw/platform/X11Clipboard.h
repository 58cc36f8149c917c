#pragma once

#include <juce_core/juce_core.h>

/** Reading the X11 CLIPBOARD selection: the types its owner offers and the bytes of one.
    Each call opens its own display connection and waits at most a short while for the
    owner's answer; nothing is offered without a display or an owner. Message thread. */
namespace x11clipboard
{
    /** The target names the owner offers (its answer to TARGETS). */
    juce::StringArray types();
    /** The bytes of one target; empty when it is not offered or not answered. */
    juce::MemoryBlock data (const juce::String& type);
}
