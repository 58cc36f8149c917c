// The track arpeggiator (ending the notes it sounds) and new MIDI tracks auditioning a guide
// note, through the session window's interpreter on a real edit.
#include "tests/app/AppMidiFixture.h"

#include "daw/instruments/ArpPlugin.h"
#include "daw/session/DawArpeggiate.h"
#include "daw/session/DawHarmony.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/ClipQueries.h"
#include "daw/snapshot/SnapshotOrganisation.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/PluginRenderContext.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/PitchSetting.h"

namespace midi_patterns_tests_detail
{
    const juce::String arpDash = juce::String::fromUTF8 ("\xe2\x80\x94");
}

using namespace midi_patterns_tests_detail;

class AppMidiPatterns : public AppMidiFixture {};

TEST_F (AppMidiPatterns, TheTrackArpeggiatorGoesFirstAndOnlyOnce)
{
    const auto name = addMidiTrack();
    EXPECT_EQ (errorOf (run ("track.set_arp", R"({"track":"master"})")), "MIDI FX go on instrument tracks, not master");
    EXPECT_EQ (errorOf (run ("track.set_arp", R"({"track":"Nobody"})")), "no track Nobody");
    EXPECT_EQ (errorOf (run ("track.set_arp", R"({"track":"Audio 1"})")),
               "Audio 1 is an audio track " + arpDash + " MIDI FX go on MIDI tracks (track.add_midi); drop the Arpeggiator in the "
                                                       "empty space below the tracks for a new one");
    EXPECT_EQ (dawsession::trackArp (track (0)), nullptr);

    auto reply = run ("track.set_arp", R"({"track":"Instrument","octaves":2})");
    expectOk (reply);
    EXPECT_TRUE ((bool) reply["enabled"]);
    EXPECT_TRUE (reply["arp"].isObject());
    auto* arp = dawsession::trackArp (named (name));
    ASSERT_NE (arp, nullptr);
    EXPECT_EQ (named (name).pluginList[0], arp);

    expectOk (run ("track.set_arp", R"({"track":"Instrument","octaves":3})"));
    int arps = 0;
    for (auto* p : named (name).pluginList)
        arps += dynamic_cast<te::ArpPlugin*> (p) != nullptr ? 1 : 0;
    EXPECT_EQ (arps, 1);
    EXPECT_EQ ((int) arp->getArpVar()["octaves"], 3) << "the second call sets the same arpeggiator";
    EXPECT_FALSE (reply.hasProperty ("unknown_params"));

    reply = run ("track.set_arp", R"({"track":"Instrument","wobble":1,"octaves":2})");
    expectOk (reply);
    EXPECT_EQ (reply["unknown_params"].toString(), "wobble");
    EXPECT_EQ ((int) reply["arp"]["octaves"], 2);
    EXPECT_EQ (undoName(), "set arpeggiator");

    te::MidiMessageArray live;
    named (name).takeLiveMidiMessages (live);
    live.clear();

    reply = run ("track.set_arp", R"({"track":"Instrument","on":false})");
    EXPECT_FALSE ((bool) reply["enabled"]);
    EXPECT_EQ (dawsession::trackArp (named (name)), nullptr);
    named (name).takeLiveMidiMessages (live);
    EXPECT_EQ (live.size(), 0) << "an arpeggiator that sounds no note leaves nothing to end";
    EXPECT_TRUE (w->pendingOffs.empty());

    reply = run ("track.set_arp", R"({"track":"Instrument","on":false})");
    expectOk (reply);
    EXPECT_FALSE ((bool) reply["enabled"]);
    live.clear();
    named (name).takeLiveMidiMessages (live);
    EXPECT_EQ (live.size(), 0) << "no arpeggiator, nothing to end";
}

TEST_F (AppMidiPatterns, NewMidiTracksCarryTheSynthAndAuditionAGuideNote)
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

    EXPECT_EQ (errorOf (run ("track.add_midi", R"({"instrument":"Synth"})")),
               "track.add_midi: instrument is \"synth\" (a VESSOM, the default) or \"none\" (an empty MIDI track) " + arpDash
                   + " track.set_instrument swaps one in afterwards");
    EXPECT_EQ (errorOf (run ("track.add_midi", R"({"name":"master"})")),
               "\"master\" can't be a track's name: \"master\" and any name with a ':' are reserved");

    te::MidiMessageArray drained;
    t.takeLiveMidiMessages (drained);
    reply = run ("note.audition", R"({"track":"Instrument","note":60,"velocity":0})");
    expectOk (reply);
    EXPECT_EQ ((int) reply["velocity"], 1);
    EXPECT_EQ (t.getNumGuideNotesSounding(), 1);

    te::MidiMessageArray live;
    t.takeLiveMidiMessages (live);
    ASSERT_GE (live.size(), 1);
    EXPECT_TRUE (live.messages.getLast().message.isNoteOn());
    EXPECT_EQ (live.messages.getLast().message.getNoteNumber(), 60);
    EXPECT_EQ (live.messages.getLast().message.getVelocity(), 1);

    EXPECT_EQ (errorOf (run ("note.audition", R"({"track":"Instrument"})")), "note.audition needs a note 0-127");
    EXPECT_EQ (errorOf (run ("note.audition", R"({"track":"Audio 1","note":60})")),
               "Audio 1 has no instrument to play a note on (a MIDI track with an instrument - track.set_instrument)");
}
