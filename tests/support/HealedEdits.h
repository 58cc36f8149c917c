#pragma once

// What the tests of a loaded edit's repairs read and write, with or without a window: the
// report texts' joints, a short take of a sine, a track by position, its colour slot, the
// master's metronomes and an edit file with all of them to heal.
#include "daw/app/StoredIds.h"
#include "daw/devices/ClickPlugin.h"
#include "daw/session/DawOpening.h"
#include "tests/support/AudioGen.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/EditTracks.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginList.h"
#include "engine/playback/TransportControl.h"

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

    /** Writes an edit file whose load has to heal it: "A" (colour slot 1 held), "bus:Drums" and
        "B" (playing its launcher slots), each with its device chain, the loop switched off
        under the launcher's hold, and a MIDI mapping into B's chain's EQ gain. */
    inline void writeEditToHeal (tracktion::engine::Engine& engine, const juce::File& editFile)
    {
        namespace te = tracktion::engine;
        const auto id = te::ProjectItemID::createNewID (5);
        te::Edit::Options options { engine, te::Edit::createEmptyEditState (id), id };
        options.editFileRetriever = [editFile] { return editFile; };
        auto made = te::Edit::createEdit (std::move (options));
        made->ensureNumberOfAudioTracks (3);
        track (*made, 0).setName ("A");
        track (*made, 1).setName ("bus:Drums");
        track (*made, 2).setName ("B");
        track (*made, 0).state.setProperty (storedids::colourSlot, 1, nullptr);
        track (*made, 2).playSlotClips = true;
        dawsession::insertTrackedNodes (*made, { "A", "bus:Drums", "B" });

        auto& transport = made->getTransport();
        transport.looping = false;
        transport.state.setProperty (storedids::deckLoopHeld, true, nullptr);

        juce::ValueTree row ("MAP");
        row.setProperty ("id", te::ParameterControlMappings::controllerIDForCC (7), nullptr);
        row.setProperty ("channel", 1, nullptr);
        row.setProperty ("param", "B >> Pelvaron Chain >> eq#0.gain_db", nullptr);
        made->state.getOrCreateChildWithName ("CONTROLLERMAPPINGS", nullptr).appendChild (row, nullptr);

        te::EditFileOperations ops (*made);
        ASSERT_TRUE (ops.saveAs (editFile, true));
    }
}
