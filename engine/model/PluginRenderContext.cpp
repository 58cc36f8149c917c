/*
 * Sorts a block's MIDI in place; a note-off added before a note-on of equal time stays first.
 */
#include "PluginRenderContext.h"

#include <algorithm>

namespace tracktion::engine
{

void MidiMessageArray::sortByTimestamp()
{
    std::stable_sort (messages.begin(), messages.end(),
                      [] (const Message& a, const Message& b) { return a.timeSeconds < b.timeSeconds; });
}

} // namespace tracktion::engine
