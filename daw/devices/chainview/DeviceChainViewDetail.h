#pragma once

// Small readers of chain descriptions the chain view's edit files share.

#include "daw/devices/ChainInsert.h"

#include <juce_core/juce_core.h>

namespace device_chain_view_detail
{
    using chaininsert::countOfType;
    using chaininsert::entriesOf;
    using chaininsert::indexOfOccurrence;

    /** The occurrence-th top-level entry of the type (sharing the chain's object); void for none. */
    inline juce::var topLevelEntry (const juce::var& chain, const juce::String& type, int occurrence)
    {
        const int index = indexOfOccurrence (chain, type, occurrence);
        return index >= 0 ? chain.getProperty ("entries", {}).getArray()->getReference (index) : juce::var();
    }
}
