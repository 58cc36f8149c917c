#pragma once

// A session window with MIDI tracks made through the interpreter, and readers of the notes,
// controller events and step cells the MIDI commands write.
#include "tests/app/AppClipFixture.h"

#include "daw/session/DawTurnState.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/tempo/TimeSigSetting.h"

#include <algorithm>

class AppMidiFixture : public AppClipFixture
{
protected:
    /** Adds a MIDI track through track.add_midi; answers its name. */
    juce::String addMidiTrack (const juce::String& args = "{}")
    {
        const auto reply = run ("track.add_midi", args);
        expectOk (reply);
        return reply["track"].toString();
    }

    te::AudioTrack& named (const juce::String& name)
    {
        auto* t = w->trackById (name);
        EXPECT_NE (t, nullptr) << name;
        return *t;
    }

    /** Makes a MIDI clip through midi.add_clip and answers it. */
    te::MidiClip* addClip (const juce::String& trackName, double start = 0.0, double length = 4.0)
    {
        const auto reply = run ("midi.add_clip", "{\"track\":\"" + trackName + "\",\"start_s\":" + juce::String (start)
                                                 + ",\"length_s\":" + juce::String (length) + "}");
        expectOk (reply);
        return DawComponent::midiClipByIndex (&named (trackName), (int) reply["clip"]);
    }

    /** The clip's notes as "pitch@start+length" (beats, up to 4 decimals), in start then pitch order. */
    static juce::String notesOf (te::MidiClip& clip)
    {
        auto notes = clip.getSequence().getNotes();
        std::stable_sort (notes.begin(), notes.end(), [] (te::MidiNote* a, te::MidiNote* b)
        {
            if (std::abs (a->getStartBeat().inBeats() - b->getStartBeat().inBeats()) > 1e-9)
                return a->getStartBeat().inBeats() < b->getStartBeat().inBeats();
            return a->getNoteNumber() < b->getNoteNumber();
        });

        juce::StringArray out;

        for (auto* n : notes)
            out.add (juce::String (n->getNoteNumber()) + "@" + beatsText (n->getStartBeat().inBeats()) + "+"
                     + beatsText (n->getLengthBeats().inBeats()));

        return out.joinIntoString (" ");
    }

    /** The pitches in start order. */
    static juce::String pitchesOf (te::MidiClip& clip)
    {
        juce::StringArray out;

        for (auto* n : clip.getSequence().getNotesSortedByStart())
            out.add (juce::String (n->getNoteNumber()));

        return out.joinIntoString (" ");
    }

    static juce::String beatsText (double beats)
    {
        auto text = juce::String (std::round (beats * 10000.0) / 10000.0, 4);
        while (text.containsChar ('.') && (text.endsWithChar ('0') || text.endsWithChar ('.')))
            text = text.dropLastCharacters (1);
        return text;
    }

    /** A batch of notes as JSON: `count` notes of pitch 60 + i % 24 at beat i / 4. */
    static juce::String batchJson (int count)
    {
        juce::StringArray notes;

        for (int i = 0; i < count; ++i)
            notes.add ("{\"pitch\":" + juce::String (60 + i % 24) + ",\"start_beat\":" + juce::String (i * 0.25)
                       + ",\"length_beats\":0.25}");

        return "[" + notes.joinIntoString (",") + "]";
    }

    /** Saves, closes and opens the project again. */
    void reopen()
    {
        ASSERT_TRUE (w->saveSession());
        w.reset();
        w = std::make_unique<DawComponent> (home().getChildFile ("Song"));
        qtest::pumpFor (30);
        ASSERT_NE (w->getEdit(), nullptr);
    }
};
