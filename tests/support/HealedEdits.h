#pragma once

// What the tests of a loaded edit's repairs read and write, with or without a window: the
// report texts' joints, a short take of a sine, a track by position, its colour slot and the
// master's metronomes.
#include "daw/app/StoredIds.h"
#include "daw/devices/ClickPlugin.h"
#include "tests/support/AudioGen.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"

#include <gtest/gtest.h>

namespace qtest::healed
{
    /** The joints of the opening reports: " — " inside one, " · " between two. */
    inline const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    inline const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

    /** A quarter second (or `seconds`) of a 220 Hz sine written as a 16-bit wave file. */
    inline void writeWav (const juce::File& f, double seconds = 0.25)
    {
        f.getParentDirectory().createDirectory();
        ASSERT_TRUE (qtest::audio::write (f, qtest::audio::sine (220.0, 0.5f, seconds, 44100.0), 44100.0, 16));
    }

    inline tracktion::engine::AudioTrack& track (tracktion::engine::Edit& edit, int i) { return *tracktion::engine::getAudioTracks (edit)[i]; }

    /** The colour slot stamped on the track at position `i` (void: none). */
    inline juce::var slotOf (tracktion::engine::Edit& edit, int i)
    {
        return track (edit, i).state.getProperty (storedids::colourSlot);
    }

    /** How many metronomes the master's plug-in list holds. */
    inline int clicksOn (tracktion::engine::Edit& edit)
    {
        int n = 0;
        for (auto* p : edit.getMasterPluginList().getPlugins())
            n += dynamic_cast<tracktion::engine::ClickPlugin*> (p) != nullptr ? 1 : 0;
        return n;
    }
}
