// New MIDI tracks auditioning a guide note through the session window's interpreter on a real
// edit (the audition flashes the note's row in the window's piano roll). The track
// arpeggiator is tested headless.
#include "tests/app/AppMidiFixture.h"

#include "daw/session/DawHarmony.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/ClipQueries.h"
#include "daw/snapshot/SnapshotOrganisation.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/PitchSetting.h"

namespace midi_patterns_tests_detail
{
    // The three bytes are the UTF-8 form of an em dash. They go through fromUTF8 because a plain
    // juce::String literal is meant for ASCII, and the expected error text below must match
    // exactly.
    const juce::String arpDash = juce::String::fromUTF8 ("\xe2\x80\x94");
}

using namespace midi_patterns_tests_detail;

class AppMidiPatterns : public AppMidiFixture {};

TEST_F (AppMidiPatterns, NewMidiTracksCarryTheSynthAndAuditionAGuideNote)
{
    // No arguments, so both the name and the instrument in the reply are the defaults.
    auto reply = run ("track.add_midi");
    expectOk (reply);
    EXPECT_EQ (reply["track"].toString(), "Instrument");
    EXPECT_EQ (reply["instrument"].toString(), "4osc");
    auto& t = named ("Instrument");
    // The reply only reports an instrument; this looks at the plug-in really on the track.
    ASSERT_NE (dawsession::trackInstrument (t), nullptr);
    EXPECT_EQ (dawsession::trackInstrument (t)->getPluginType(), "4osc");
    EXPECT_TRUE (dawsession::isMidiTrack (t));
    EXPECT_EQ (undoName(), "add MIDI track");

    // The name asked for is quoted back in lower case: "Synth" is refused as "synth".
    EXPECT_EQ (errorOf (run ("track.add_midi", R"({"instrument":"Synth"})")),
               "track.add_midi: instrument is \"synth\" (a VESSOM, the default) or \"none\" (an empty MIDI track) " + arpDash
                   + " track.set_instrument swaps one in afterwards");
    EXPECT_EQ (errorOf (run ("track.add_midi", R"({"name":"master"})")),
               "\"master\" can't be a track's name: \"master\" and any name with a ':' are reserved");

    // Empties the track's live messages first, so that what is read after the audition comes from
    // the audition.
    te::MidiMessageArray drained;
    t.takeLiveMidiMessages (drained);
    reply = run ("note.audition", R"({"track":"Instrument","note":60,"velocity":0})");
    expectOk (reply);
    // Velocity 0 is raised to 1. In MIDI a note-on with velocity 0 means note-off, so the guide
    // note would otherwise make no sound and fail the isNoteOn check below.
    EXPECT_EQ ((int) reply["velocity"], 1);
    EXPECT_EQ (t.getNumGuideNotesSounding(), 1);

    te::MidiMessageArray live;
    t.takeLiveMidiMessages (live);
    // Other messages may come ahead of the note, so at least one is required and the last one is
    // checked.
    ASSERT_GE (live.size(), 1);
    EXPECT_TRUE (live.messages.getLast().message.isNoteOn());
    EXPECT_EQ (live.messages.getLast().message.getNoteNumber(), 60);
    EXPECT_EQ (live.messages.getLast().message.getVelocity(), 1);

    // A missing note is refused, with no default pitch put in its place.
    EXPECT_EQ (errorOf (run ("note.audition", R"({"track":"Instrument"})")), "note.audition needs a note 0-127");
    EXPECT_EQ (errorOf (run ("note.audition", R"({"track":"Audio 1","note":60})")),
               "Audio 1 has no instrument to play a note on (a MIDI track with an instrument - track.set_instrument)");
}
