#pragma once

// A session window with MIDI tracks made through the interpreter, and readers of the notes,
// controller events and step cells the MIDI commands write.
#include "tests/app/AppClipFixture.h"
#include "tests/support/MidiNoteTexts.h"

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

    static juce::String notesOf (te::MidiClip& clip)    { return qtest::midiNotesOf (clip); }
    static juce::String pitchesOf (te::MidiClip& clip)  { return qtest::midiPitchesOf (clip); }
    static juce::String beatsText (double beats)        { return qtest::midiBeatsText (beats); }

    static juce::String batchJson (int count)           { return qtest::midiBatchJson (count); }

    /** Saves, closes and opens the project again. */
    void reopen()
    {
        ASSERT_TRUE (w->saveSession());
        w.reset();
        w = std::make_unique<DawComponent> (home().getChildFile ("Song"));
        ASSERT_TRUE (qtest::pumpUntil ([&] { return w->armed; }, 10000)) << "the posted load settled";
        ASSERT_NE (w->getEdit(), nullptr);
    }
};
