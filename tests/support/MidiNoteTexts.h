#pragma once

// A MIDI clip's notes as short texts, for the tests of the commands that write them.
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"

#include <algorithm>
#include <cmath>

namespace qtest
{
    /** A batch of notes as JSON: `count` notes of pitch 60 + i % 24 at beat i / 4. */
    inline juce::String midiBatchJson (int count)
    {
        juce::StringArray notes;

        for (int i = 0; i < count; ++i)
            notes.add ("{\"pitch\":" + juce::String (60 + i % 24) + ",\"start_beat\":" + juce::String (i * 0.25)
                       + ",\"length_beats\":0.25}");

        return "[" + notes.joinIntoString (",") + "]";
    }

    /** Beats with up to 4 decimals and no trailing zeros ("0.25", "2"). */
    inline juce::String midiBeatsText (double beats)
    {
        auto text = juce::String (std::round (beats * 10000.0) / 10000.0, 4);
        while (text.containsChar ('.') && (text.endsWithChar ('0') || text.endsWithChar ('.')))
            text = text.dropLastCharacters (1);
        return text;
    }

    /** The clip's notes as "pitch@start+length" (beats, up to 4 decimals), in start then pitch order. */
    inline juce::String midiNotesOf (tracktion::engine::MidiClip& clip)
    {
        auto notes = clip.getSequence().getNotes();
        std::stable_sort (notes.begin(), notes.end(), [] (tracktion::engine::MidiNote* a, tracktion::engine::MidiNote* b)
        {
            if (std::abs (a->getStartBeat().inBeats() - b->getStartBeat().inBeats()) > 1e-9)
                return a->getStartBeat().inBeats() < b->getStartBeat().inBeats();
            return a->getNoteNumber() < b->getNoteNumber();
        });

        juce::StringArray out;

        for (auto* n : notes)
            out.add (juce::String (n->getNoteNumber()) + "@" + midiBeatsText (n->getStartBeat().inBeats()) + "+"
                     + midiBeatsText (n->getLengthBeats().inBeats()));

        return out.joinIntoString (" ");
    }

    /** The pitches in start order. */
    inline juce::String midiPitchesOf (tracktion::engine::MidiClip& clip)
    {
        juce::StringArray out;

        for (auto* n : clip.getSequence().getNotesSortedByStart())
            out.add (juce::String (n->getNoteNumber()));

        return out.joinIntoString (" ");
    }
}
