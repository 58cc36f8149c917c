#pragma once

// The refusals of the gates every command's frame runs, as the user reads them.
#include <juce_core/juce_core.h>

namespace qtest::gatetexts
{
    inline juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }

    inline const juce::String playhead = u8 ("recording \xe2\x80\x94 stop to move the playhead (a move would end the take)");
    inline const juce::String loop = u8 ("recording \xe2\x80\x94 stop to change the loop (a change would end the take)");
    inline const juce::String render = u8 ("a track freeze is rendering \xe2\x80\x94 try again when it has finished (a few seconds)");
    /** A time edit while "Audio 1" is frozen, without the way to unfreeze it. */
    inline const juce::String timeEdit = u8 ("Audio 1 is frozen \xe2\x80\x94 a time edit moves every track's clips, and its freeze file would "
                                             "not move with them. Unfreeze it first");
    inline const juce::String exportPlays = u8 ("an export is rendering this project \xe2\x80\x94 playback and recording come back when it finishes");
}
