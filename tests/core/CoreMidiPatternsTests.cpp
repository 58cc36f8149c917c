// The track arpeggiator (ending the notes it sounds) through the command on a headless
// session.
#include "daw/instruments/ArpPlugin.h"
#include "daw/session/DawArpeggiate.h"
#include "daw/session/DawTrackKinds.h"
#include "engine/model/PluginRenderContext.h"
#include "tests/support/ClipTestTexts.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_midi_patterns_tests_detail
{
    namespace te = tracktion::engine;

    const juce::String arpDash = juce::String::fromUTF8 ("\xe2\x80\x94");

    /** Two audio tracks, "Audio 1" and "Audio 2", and the MIDI tracks a test adds. */
    class CoreMidiPatterns : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTest::SetUp();
            setTrackCount (2);
            edit().getUndoManager().clearUndoHistory();
        }

        te::AudioTrack& track (int i)   { return *te::getAudioTracks (edit())[i]; }

        /** Adds a MIDI track through track.add_midi; answers its name. */
        juce::String addMidiTrack (const juce::String& args = "{}")
        {
            const auto reply = run ("track.add_midi", args);
            expectOk (reply);
            return reply["track"].toString();
        }

        te::AudioTrack& named (const juce::String& name)
        {
            auto* t = session->tracks().trackById (name);
            EXPECT_NE (t, nullptr) << name;
            return *t;
        }

        juce::String undoName()   { return edit().getUndoManager().getUndoDescription(); }

        static juce::String errorOf (const juce::var& reply)   { return qtest::refusalOf (reply); }
        static void expectOk (const juce::var& reply)           { qtest::expectOkReply (reply); }
    };
}

using namespace core_midi_patterns_tests_detail;

TEST_F (CoreMidiPatterns, TheTrackArpeggiatorGoesFirstAndOnlyOnce)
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
    EXPECT_TRUE (session->pendingOffs().empty());

    reply = run ("track.set_arp", R"({"track":"Instrument","on":false})");
    expectOk (reply);
    EXPECT_FALSE ((bool) reply["enabled"]);
    live.clear();
    named (name).takeLiveMidiMessages (live);
    EXPECT_EQ (live.size(), 0) << "no arpeggiator, nothing to end";
}
