// What the arrangement's own gestures ask of a headless session: the MIDI and instrument
// tracks its add buttons and drops make, clips released on new rows, the hint over an
// instrument's drop, the clip menu's commands, and a plug-in and a device dropped below the
// lanes; each read from the edit and from what the host was told.
#include "daw/core/ArrangeGestures.h"
#include "daw/core/InstrumentOps.h"
#include "daw/core/brain/MixResultState.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/StockDrumKit.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTurnState.h"
#include "tests/support/CoreClipFixture.h"

namespace te = tracktion::engine;

namespace
{
    /** A host that keeps the instrument tracks it was asked to bring into view:
        "<track> <kind> <clip length in seconds>" ("none" without a clip). */
    struct GestureHost : qtest::KeepingHost
    {
        void instrumentTrackAdded (te::AudioTrack& track, const juce::String& kind, te::MidiClip* clip) override
        {
            shownInstruments.add (track.getName() + " " + kind + " "
                                  + (clip != nullptr ? juce::String (clip->getPosition().getLength().inSeconds(), 3)
                                                     : juce::String ("none")));
        }

        juce::StringArray shownInstruments;
    };

    const juce::String gestureDash = juce::String::fromUTF8 ("\xe2\x80\x94");

    juce::String feedTextOf (const juce::Array<juce::var>& events)
    {
        juce::StringArray out;

        for (auto& event : events)
            out.add (event.toString());

        return out.joinIntoString ("|");
    }
}

class CoreArrangeGestures : public qtest::ClipSessionTest
{
protected:
    dawcore::SessionHost& hostForSession() override { return gestures; }

    const juce::String& lastStatus() const { return gestures.lines[gestures.lines.size() - 1]; }

    GestureHost gestures;
};

TEST_F (CoreArrangeGestures, AMidiTrackIsOneStepAndSaysHowToUseIt)
{
    using namespace dawcore::arrangegestures;
    dawsession::userEditCount() = 0;
    const auto name = addMidiTrack (*session, false);
    ASSERT_TRUE (name.startsWith ("MIDI")) << name;
    auto* made = session->tracks().trackById (name);
    ASSERT_NE (made, nullptr);
    EXPECT_TRUE (dawsession::isMidiTrack (*made));
    EXPECT_EQ (dawsession::trackInstrument (*made), nullptr) << "no synth was asked for";
    EXPECT_EQ (undoName(), "add MIDI track");
    EXPECT_EQ (dawsession::userEditCount().load(), 1);
    EXPECT_EQ (lastStatus(), "added MIDI track \"" + name + "\" " + gestureDash
                                 + " double-click the lane to add notes; drop an instrument on it to hear them");
    EXPECT_EQ (gestures.madeTracks.joinIntoString ("|"), name);
    EXPECT_EQ (gestures.shownTracks.joinIntoString ("|"), name + " chosen");
    EXPECT_GE (gestures.trackRebuilds, 1);
    EXPECT_NE (session->mixResults().chainNodes.find (name), session->mixResults().chainNodes.end())
        << "the session's chain nodes hold the new track's chain";
    EXPECT_TRUE (feedTextOf (gestures.feedEvents).contains ("added MIDI track " + name)) << feedTextOf (gestures.feedEvents);

    // Inside a turn of the assistant the change joins the turn's step.
    edit().getUndoManager().beginNewTransaction ("turn");
    session->turns().active() = true;
    const auto second = addMidiTrack (*session, true);
    session->turns().active() = false;
    EXPECT_NE (second, name);
    EXPECT_EQ (undoName(), "turn");
    ASSERT_NE (session->tracks().trackById (second), nullptr);
    EXPECT_NE (dawsession::trackInstrument (*session->tracks().trackById (second)), nullptr) << "with the synth asked for";
    EXPECT_EQ (lastStatus(), "added MIDI track \"" + second + "\" " + gestureDash + " double-click the lane to add notes");
}

TEST_F (CoreArrangeGestures, AnInstrumentTrackGetsItsInstrumentAndAFourBarClip)
{
    struct Case { const char* kind; const char* namePrefix; const char* step; const char* status; };
    const Case cases[] {
        { "sampler", "Sampler", "add MIDI track", "Sampler added - drop a sample from the browser onto it" },
        { "drums", "Drums", "add drum track", "Drum kit added - the stock kit is on its pads; drop samples onto a pad to swap it" },
        { "synth", "Instrument", "add MIDI track", "Synth track added - editing in the piano roll (double-click the clip to reopen)" },
    };

    setBpm (120.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        const int before = te::getAudioTracks (edit()).size();
        const auto name = dawcore::arrangegestures::addInstrumentTrack (*session, c.kind);
        ASSERT_EQ (te::getAudioTracks (edit()).size(), before + 1);
        EXPECT_TRUE (name.startsWith (c.namePrefix)) << name;
        auto* made = session->tracks().trackById (name);
        ASSERT_NE (made, nullptr);
        EXPECT_NE (dawsession::trackInstrument (*made), nullptr);
        ASSERT_EQ (made->getClips().size(), 1);
        EXPECT_NEAR (made->getClips()[0]->getPosition().getStart().inSeconds(), 0.0, 1e-9);
        EXPECT_NEAR (made->getClips()[0]->getPosition().getLength().inSeconds(), 960.0 / 120.0, 1e-6);
        EXPECT_EQ (undoName(), c.step) << "the clip joins the track's step";
        EXPECT_EQ (lastStatus(), c.status);
        EXPECT_EQ (gestures.shownInstruments[gestures.shownInstruments.size() - 1], name + " " + c.kind + " 8.000");
        EXPECT_EQ (gestures.shownTracks[gestures.shownTracks.size() - 1], name + " chosen");
    }

    auto* sampler = session->tracks().trackById (gestures.madeTracks[0]);
    ASSERT_NE (sampler, nullptr);
    EXPECT_NE (dynamic_cast<te::SimplerPlugin*> (dawsession::trackInstrument (*sampler)), nullptr);
    auto* kit = session->tracks().trackById (gestures.madeTracks[1]);
    ASSERT_NE (kit, nullptr);
    EXPECT_EQ (dawcore::instrumentops::padLoadCommand (*kit, dawsession::drumKitPieces().front().note), "sampler.replace_sound")
        << "the stock kit is on its pads";

    // A second of a kind takes a name of its own.
    EXPECT_NE (dawcore::arrangegestures::addInstrumentTrack (*session, "drums"), gestures.madeTracks[1]);
}

TEST_F (CoreArrangeGestures, TheInstrumentDropHintNamesWhatTheDropDoes)
{
    using namespace dawcore::arrangegestures;
    const auto midi = addMidiTrack (*session, false);
    const auto drums = addInstrumentTrack (*session, "drums");
    const auto label = dawsession::instrumentKindLabel ("sampler");
    const auto current = dawsession::trackInstrumentLabel (*session->tracks().trackById (drums));
    ASSERT_TRUE (current.isNotEmpty());

    struct Case { juce::String track, hint; };
    const Case cases[] {
        { "", "Drop here: a new track with the " + label },
        { "Nowhere", "" },
        { "Audio 1", "Audio 1 is an audio track " + gestureDash + " drop below the tracks for a new " + label + " track" },
        { midi, "Drop here: the " + label + " goes on " + midi },
        { drums, "Drop here: replaces the " + current + " on " + drums + " with the " + label },
    };

    for (const auto& c : cases)
        EXPECT_EQ (instrumentDropHint (*session, "sampler", c.track), c.hint) << c.track;
}

TEST_F (CoreArrangeGestures, ClipsReleasedOnNewRowsMakeNumberedTracks)
{
    setTrackCount (3);
    track (1).setName ("Audio 3");
    track (2).setName ("Bass");
    auto* a = addWave (0, 0.0, 1.0);
    auto* b = addWave (0, 2.0, 3.0);
    auto* c = addWave (0, 4.0, 5.0);

    // Two clips onto new rows, one onto the lane of "Bass".
    const int made = dawcore::arrangegestures::dropClipsToNewTracks (*session, { a, b, c }, { nullptr, nullptr, &track (2) },
                                                                      { 0, 1, -1 });
    EXPECT_EQ (made, 2);
    EXPECT_EQ (te::getAudioTracks (edit()).size(), 5);
    EXPECT_EQ (gestures.lines[gestures.lines.size() - 1], "dropped into 2 new tracks");
    EXPECT_EQ (track (0).getClips().size(), 0);
    EXPECT_EQ (session->tracks().trackById ("Bass")->getClips().size(), 1);

    for (auto* name : { "Audio 2", "Audio 4" })
    {
        auto* t = session->tracks().trackById (name);
        ASSERT_NE (t, nullptr) << name;
        EXPECT_EQ (t->getClips().size(), 1) << name;
        const auto node = session->mixResults().chainNodes.find (name);
        ASSERT_NE (node, session->mixResults().chainNodes.end()) << name;
        EXPECT_NE (node->second, nullptr);
    }

    EXPECT_EQ (session->mixResults().chainNodeCount, (int) session->mixResults().chainNodes.size());
    EXPECT_EQ (gestures.shownTracks.joinIntoString ("|"), te::getAudioTracks (edit()).getLast()->getName())
        << "the last ordinary track comes into view, not chosen";

    // Nothing moved: nothing said.
    const auto lines = gestures.lines.size();
    EXPECT_EQ (dawcore::arrangegestures::dropClipsToNewTracks (*session, {}, {}, {}), 0);
    EXPECT_EQ (gestures.lines.size(), lines);
}

TEST_F (CoreArrangeGestures, GrooveAndClipCommandsShowTheirFallbacks)
{
    struct Case { std::optional<juce::var> answer; juce::String status; };
    const auto object = [] (const char* json) { return std::optional<juce::var> (juce::JSON::parse (json)); };
    const Case grooves[] {
        { std::optional<juce::var> (juce::var()), "could not apply that groove" },
        { object (R"({"ok": false})"), "could not apply that groove" },
        { object (R"({"ok": false, "error": "no such template"})"), "no such template" },
        { object (R"({"ok": true})"), "groove: Push" },
    };

    std::optional<juce::var> answer;
    juce::String lastKey, lastArgs;
    session->onCommandAnswer = [&] (const juce::String& key, const juce::var& args)
    {
        lastKey = key;
        lastArgs = juce::JSON::toString (args, true);
        return answer;
    };

    for (const auto& c : grooves)
    {
        answer = c.answer;
        dawcore::arrangegestures::setClipGroove (*session, "Push", "Audio 1", 2);
        EXPECT_EQ (lastStatus(), c.status);
    }

    EXPECT_EQ (lastKey, "clip.set_groove");
    EXPECT_EQ (lastArgs, juce::JSON::toString (juce::JSON::parse (R"({"track": "Audio 1", "clip": 2, "template": "Push"})"), true));

    struct Said { const char* key; const char* answer; const char* fallback; const char* status; };
    const Said clipCommands[] {
        { "clip.extract_groove", R"({"ok": false})", "extract groove failed", "extract groove failed" },
        { "clip.pitch_correct", R"({"ok": false})", "tune notes failed", "tune notes failed" },
        { "clip.pitch_correct", R"({"ok": false, "error": "no notes"})", "tune notes failed", "no notes" },
    };

    for (const auto& c : clipCommands)
    {
        answer = juce::JSON::parse (c.answer);
        const auto feedBefore = gestures.feedEvents.size();
        dawcore::arrangegestures::runClipCommand (*session, c.key, "Audio 1", 0, c.fallback);
        EXPECT_EQ (lastKey, c.key);
        EXPECT_EQ (lastStatus(), c.status);
        ASSERT_EQ (gestures.feedEvents.size(), feedBefore + 1);
        EXPECT_EQ (gestures.feedEvents.getLast().toString(), juce::String::fromUTF8 ("\xc2\xb7 ") + c.status);
    }

    // An accepted command says nothing.
    answer = juce::JSON::parse (R"({"ok": true})");
    const auto lines = gestures.lines.size();
    dawcore::arrangegestures::runClipCommand (*session, "clip.match_key", "Audio 1", 0, "match key failed");
    EXPECT_EQ (gestures.lines.size(), lines);
}

TEST_F (CoreArrangeGestures, APlugInBelowTheLanesMakesItsOwnTrack)
{
    juce::String pluginArgs;
    session->onCommandSeen = [&] (const juce::String& key, const juce::var& args)
    {
        if (key == "plugin.add")
            pluginArgs = juce::JSON::toString (args, true);
    };

    // A plug-in the known list does not hold is not an instrument: an audio track, and the
    // plug-in's refusal said on the status line.
    const auto reply = dawcore::arrangegestures::dropPlugin (*session, "Nowhere Verb", {});
    ASSERT_EQ (te::getAudioTracks (edit()).size(), 3);
    const auto made = track (2).getName();
    EXPECT_TRUE (made.startsWith ("Audio")) << made;
    EXPECT_FALSE (dawsession::isMidiTrack (track (2)));
    EXPECT_TRUE (pluginArgs.contains ("\"track\": \"" + made + "\"")) << pluginArgs;
    EXPECT_TRUE (pluginArgs.contains ("\"name\": \"Nowhere Verb\"")) << pluginArgs;
    ASSERT_FALSE ((bool) reply.getProperty ("ok", true)) << juce::JSON::toString (reply);
    EXPECT_EQ (lastStatus(), reply["error"].toString());

    // Onto a named track: no new track.
    dawcore::arrangegestures::dropPlugin (*session, "Nowhere Verb", "Audio 1");
    EXPECT_EQ (te::getAudioTracks (edit()).size(), 3);
    EXPECT_TRUE (pluginArgs.contains ("\"track\": \"Audio 1\"")) << pluginArgs;
}

TEST_F (CoreArrangeGestures, ADeviceBelowTheLanesMakesItsTrackAndTheArpeggiatorsAsksForASound)
{
    using namespace dawcore::arrangegestures;

    const struct
    {
        const char* type;
        const char* target;
        bool makes;
        bool midi;
        bool asksForSound;
    } cases[] = {
        { "arp", "", true, true, true },           // below the lanes: a MIDI track, then the line
        { "eq", "", true, false, false },          // an audio track, nothing said
        { "eq", "Audio 1", false, false, false },  // onto a track: that track
        { "arp", "Audio 1", false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " on '" + c.target + "'");
        gestures.lines.clear();
        const int before = te::getAudioTracks (edit()).size();

        bool made = ! c.makes;
        const auto name = deviceDropTrack (*session, c.type, c.target, made);
        EXPECT_EQ (made, c.makes);
        ASSERT_EQ (te::getAudioTracks (edit()).size(), before + (c.makes ? 1 : 0));

        if (c.makes)
        {
            auto* track = te::getAudioTracks (edit()).getLast();
            EXPECT_EQ (name, track->getName());
            EXPECT_EQ (dawsession::isMidiTrack (*track), c.midi);
        }
        else
        {
            EXPECT_EQ (name, juce::String (c.target));
        }

        gestures.lines.clear();
        deviceDropDone (*session, c.type, name, made);

        if (c.asksForSound)
            EXPECT_EQ (gestures.statusText(), name + ": Arpeggiator added " + gestureDash
                                                  + " drop a Sampler, Synth or Drum Kit onto the track to give it a sound");
        else
            EXPECT_TRUE (gestures.lines.isEmpty()) << gestures.statusText();
    }
}
