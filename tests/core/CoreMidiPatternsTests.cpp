// New MIDI tracks auditioning a guide note, and the track arpeggiator (ending the notes it
// sounds), through the commands on a headless session.
#include "daw/instruments/ArpPlugin.h"
#include "daw/session/DawArpeggiate.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawTrackKinds.h"
#include "engine/model/PropertyStorage.h"
#include "engine/model/UIBehaviour.h"
#include "engine/model/PluginRenderContext.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "tests/support/ClipTestTexts.h"
#include "tests/support/CoreClipFixture.h"

namespace core_midi_patterns_tests_detail
{
    namespace te = tracktion::engine;

    // The em dash that the expected error texts contain, spelled as its UTF-8 bytes and decoded
    // here, so the comparisons don't depend on the encoding of the source file.
    const juce::String arpDash = juce::String::fromUTF8 ("\xe2\x80\x94");

    /** Two audio tracks, "Audio 1" and "Audio 2", and the MIDI tracks a test adds, on the
        program's engine hooks. */
    class CoreMidiPatterns : public qtest::MidiSessionTest
    {
    protected:
        void SetUp() override
        {
            qtest::MidiSessionTest::SetUp();
            // Emptied after the base SetUp, so that no step left over from building the session
            // can be the one a test reads back through undoName().
            edit().getUndoManager().clearUndoHistory();
        }

        /** The program's engine hooks: a track plays the guide notes it is asked to. */
        std::unique_ptr<te::Engine> makeEngine() override
        {
            // The engine takes ownership of all three parts. Storage and UI are the library's
            // plain classes; the third is the one that gives these tests the program's own
            // behaviour.
            return std::make_unique<te::Engine> (std::make_unique<te::PropertyStorage> ("QuorvelTests"),
                                                 std::make_unique<te::UIBehaviour>(),
                                                 std::make_unique<dawsession::DawEngineBehaviour>());
        }
    };
}

using namespace core_midi_patterns_tests_detail;

TEST_F (CoreMidiPatterns, TheTrackArpeggiatorGoesFirstAndOnlyOnce)
{
    // The commands below spell the track as "Instrument", the name a new MIDI track gets by
    // default, while the lookups use the returned name; the two have to agree.
    const auto name = addMidiTrack();
    EXPECT_EQ (errorOf (run ("track.set_arp", R"({"track":"master"})")), "MIDI FX go on instrument tracks, not master");
    EXPECT_EQ (errorOf (run ("track.set_arp", R"({"track":"Nobody"})")), "no track Nobody");
    EXPECT_EQ (errorOf (run ("track.set_arp", R"({"track":"Audio 1"})")),
               "Audio 1 is an audio track " + arpDash + " MIDI FX go on MIDI tracks (track.add_midi); drop the Arpeggiator in the "
                                                       "empty space below the tracks for a new one");
    // A refused call must leave nothing behind, so the audio track still has no arpeggiator.
    EXPECT_EQ (dawsession::trackArp (track (0)), nullptr);

    auto reply = run ("track.set_arp", R"({"track":"Instrument","octaves":2})");
    expectOk (reply);
    EXPECT_TRUE ((bool) reply["enabled"]);
    EXPECT_TRUE (reply["arp"].isObject());
    auto* arp = dawsession::trackArp (named (name));
    ASSERT_NE (arp, nullptr);
    // Plugins run in list order, so index 0 puts the arpeggiator ahead of the synth, which then
    // receives the arpeggiated notes and not the held chord.
    EXPECT_EQ (named (name).pluginList[0], arp);

    expectOk (run ("track.set_arp", R"({"track":"Instrument","octaves":3})"));
    // Counted over the plugin list itself, because trackArp() hands back a single plugin and would
    // not reveal a second one.
    int arps = 0;
    for (auto* p : named (name).pluginList)
        arps += dynamic_cast<te::ArpPlugin*> (p) != nullptr ? 1 : 0;
    EXPECT_EQ (arps, 1);
    // Read through the pointer from the first call: seeing 3 here shows that the existing plugin
    // was updated and not replaced by a new one.
    EXPECT_EQ ((int) arp->getArpVar()["octaves"], 3) << "the second call sets the same arpeggiator";
    EXPECT_FALSE (reply.hasProperty ("unknown_params"));

    // An unknown key is reported and does not refuse the call: "wobble" comes back in
    // unknown_params while octaves still goes from 3 to 2.
    reply = run ("track.set_arp", R"({"track":"Instrument","wobble":1,"octaves":2})");
    expectOk (reply);
    EXPECT_EQ (reply["unknown_params"].toString(), "wobble");
    EXPECT_EQ ((int) reply["arp"]["octaves"], 2);
    EXPECT_EQ (undoName(), "set arpeggiator");

    // Messages already waiting on the track are taken and thrown away, so that whatever is read
    // after the next command can only come from that command.
    te::MidiMessageArray live;
    named (name).takeLiveMidiMessages (live);
    live.clear();

    // Switching off removes the plugin from the track, hence the null lookup below; the local arp
    // pointer is not used past this point.
    reply = run ("track.set_arp", R"({"track":"Instrument","on":false})");
    EXPECT_FALSE ((bool) reply["enabled"]);
    EXPECT_EQ (dawsession::trackArp (named (name)), nullptr);
    named (name).takeLiveMidiMessages (live);
    EXPECT_EQ (live.size(), 0) << "an arpeggiator that sounds no note leaves nothing to end";
    EXPECT_TRUE (session->pendingOffs().empty());

    // Off a second time is still a success with enabled false, so a caller need not ask first
    // whether there is an arpeggiator.
    reply = run ("track.set_arp", R"({"track":"Instrument","on":false})");
    expectOk (reply);
    EXPECT_FALSE ((bool) reply["enabled"]);
    live.clear();
    named (name).takeLiveMidiMessages (live);
    EXPECT_EQ (live.size(), 0) << "no arpeggiator, nothing to end";
}

TEST_F (CoreMidiPatterns, NewMidiTracksCarryTheSynthAndAuditionAGuideNote)
{
    auto reply = run ("track.add_midi");
    expectOk (reply);
    EXPECT_EQ (reply["track"].toString(), "Instrument");
    EXPECT_EQ (reply["instrument"].toString(), "4osc");
    auto& t = named ("Instrument");
    ASSERT_NE (dawsession::trackInstrument (t), nullptr);
    EXPECT_EQ (dawsession::trackInstrument (t)->getPluginType(), "4osc");
    EXPECT_TRUE (dawsession::isMidiTrack (t));
    EXPECT_EQ (undoName(), "add MIDI track");
    EXPECT_EQ (host.madeTracks.joinIntoString (","), "Instrument") << "the host takes the new track in";
    EXPECT_EQ (host.shownTracks.joinIntoString (","), "Instrument chosen") << "the user's own add is chosen";

    // The value is matched with its case: "Synth" is refused although "synth" is the accepted
    // word.
    EXPECT_EQ (errorOf (run ("track.add_midi", R"({"instrument":"Synth"})")),
               "track.add_midi: instrument is \"synth\" (a VESSOM, the default) or \"none\" (an empty MIDI track) " + arpDash
                   + " track.set_instrument swaps one in afterwards");
    EXPECT_EQ (errorOf (run ("track.add_midi", R"({"name":"master"})")),
               "\"master\" can't be a track's name: \"master\" and any name with a ':' are reserved");

    // Drained first, so the messages read further down belong to the audition.
    te::MidiMessageArray drained;
    t.takeLiveMidiMessages (drained);
    // In MIDI a note-on with velocity 0 counts as a note-off, so a requested 0 has to be raised to
    // 1 to sound at all; the reply and the live message both show the 1.
    reply = run ("note.audition", R"({"track":"Instrument","note":60,"velocity":0})");
    expectOk (reply);
    EXPECT_EQ ((int) reply["velocity"], 1);
    EXPECT_EQ (t.getNumGuideNotesSounding(), 1);
    EXPECT_EQ (host.soundedNotes.joinIntoString (","), "Instrument 60") << "the host flashes the note's row";

    te::MidiMessageArray live;
    t.takeLiveMidiMessages (live);
    // Other messages may come ahead of the note, so at least one is required and the last one is
    // examined.
    ASSERT_GE (live.size(), 1);
    EXPECT_TRUE (live.messages.getLast().message.isNoteOn());
    EXPECT_EQ (live.messages.getLast().message.getNoteNumber(), 60);
    EXPECT_EQ (live.messages.getLast().message.getVelocity(), 1);

    EXPECT_EQ (errorOf (run ("note.audition", R"({"track":"Instrument"})")), "note.audition needs a note 0-127");
    EXPECT_EQ (errorOf (run ("note.audition", R"({"track":"Audio 1","note":60})")),
               "Audio 1 has no instrument to play a note on (a MIDI track with an instrument - track.set_instrument)");
}

TEST_F (CoreMidiPatterns, TheBareQuantizeTakesTheClipOpenInTheNoteEditorOnItsGrid)
{
    const auto name = addMidiTrack();
    expectOk (run ("midi.add_clip", R"({"track": ")" + name + R"(", "start_s": 0, "length_s": 4})"));
    expectOk (run ("midi.add_notes", R"({"track": ")" + name + R"(", "clip": 0, "replace": true, "notes": [
                      {"pitch": 60, "start_beat": 0.1, "length_beats": 0.2, "velocity": 100},
                      {"pitch": 62, "start_beat": 1.0, "length_beats": 0.2, "velocity": 100},
                      {"pitch": 64, "start_beat": 1.4, "length_beats": 0.2, "velocity": 100}]})"));

    // The host has no clip open yet, so the bare form has nothing to work on, and the editor must
    // not be told of an edit.
    EXPECT_EQ (errorOf (run ("midi.quantize")), "open a MIDI clip to quantize");
    EXPECT_EQ (host.openNoteEdits, 0);

    auto* clip = dynamic_cast<te::MidiClip*> (named (name).getClips()[0]);
    ASSERT_NE (clip, nullptr);
    // The open clip with its grid in beats. On 0.5 the starts go 0.1 to 0.0 and 1.4 to 1.5, while
    // 1.0 is already on the grid, which makes two moved notes.
    host.notesOpen = { clip, 0.5 };
    const auto reply = run ("midi.quantize");
    expectOk (reply);
    EXPECT_EQ ((int) reply["moved"], 2) << "the note on the grid stays";
    EXPECT_EQ (undoName(), "quantize MIDI");
    EXPECT_EQ (host.openNoteEdits, 1) << "the note editor settles and repaints its notes";

    juce::StringArray starts;
    for (auto* note : clip->getSequence().getNotes())
        starts.add (juce::String (note->getStartBeat().inBeats(), 2));
    EXPECT_EQ (starts.joinIntoString (","), "0.00,1.00,1.50") << "on the editor's half-beat grid";

    // A named clip or a grid is the named form, whatever the editor shows.
    EXPECT_EQ (errorOf (run ("midi.quantize", R"({"grid":"1/16"})")), "no MIDI clip at that track/clip index");
}
