#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/model/tempo/TempoIdentifiers.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"

#include <cmath>

namespace te = tracktion::engine;

namespace tempo_remap_tests
{
    inline te::TimePosition secs (double s)   { return te::TimePosition::fromSeconds (s); }
    inline te::BeatPosition beats (double b)  { return te::BeatPosition::fromBeats (b); }

    struct Behaviour : public te::EngineBehaviour
    {
        bool remapAutomation = true;
        bool remapsAutomationOnTempoChange (te::AutomatableEditItem&) override  { return remapAutomation; }
    };

    /** A plug-in with one time of its own ("ownTime", seconds) that follows the beats. */
    struct OwnTimesPlugin : public te::Plugin
    {
        static constexpr const char* xmlTypeName = "qorTestOwnTimes";
        explicit OwnTimesPlugin (te::PluginCreationInfo info) : te::Plugin (info) {}
        juce::String getPluginType() override  { return xmlTypeName; }

        double getOwnTime() const              { return state["ownTime"]; }

        void saveOwnTimesForTempoChange (te::TempoSequence& ts) override
        {
            savedBeat = ts.toBeats (secs (getOwnTime())).inBeats();
        }

        void remapOwnTimesAfterTempoChange (te::TempoSequence& ts) override
        {
            state.setProperty ("ownTime", ts.toTime (beats (savedBeat)).inSeconds(), getUndoManager());
        }

        double savedBeat = 0;
    };

    /** What one change of the map should leave, worked out by hand from the map after it. */
    struct Case
    {
        const char* name;
        std::function<void (te::TempoSequence&)> prepare, change;
        double timeOfBeat2, timeOfBeat8, timeOfBeat12, bpmAtBeat8;
        bool keepsSeconds = false;
    };

    /** 120 BPM falling in a straight line (in time) to 60 over the first 16 beats: the tempo
        is 120 − 60 t / T, so b(t) = 2t − t² / (2T) with 16 = 1.5 T, and t(b) solves the
        quadratic. */
    inline double rampT()                { return 16.0 / 1.5; }
    inline double rampTimeOfBeat (double b)
    {
        const double T = rampT();
        return 2.0 * T - std::sqrt (4.0 * T * T - 2.0 * T * b);
    }
    inline double rampBpmAtBeat (double b)   { return 120.0 - 60.0 * rampTimeOfBeat (b) / rampT(); }
}


class EngineTempoRemap : public qtest::TempHomeTest
{
protected:
    using Behaviour = tempo_remap_tests::Behaviour;
    using OwnTimesPlugin = tempo_remap_tests::OwnTimesPlugin;
    using Case = tempo_remap_tests::Case;
    static te::TimePosition secs (double s)        { return tempo_remap_tests::secs (s); }
    static te::BeatPosition beats (double b)       { return tempo_remap_tests::beats (b); }
    static double rampTimeOfBeat (double b)        { return tempo_remap_tests::rampTimeOfBeat (b); }
    static double rampBpmAtBeat (double b)         { return tempo_remap_tests::rampBpmAtBeat (b); }

    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        makeEdit();
    }

    void TearDown() override
    {
        dropEdit();
        qtest::TempHomeTest::TearDown();
    }

    void dropEdit()
    {
        edit.reset();
        engine.reset();
    }

    void makeEdit()
    {
        auto b = std::make_unique<Behaviour>();
        behaviour = b.get();
        engine = std::make_unique<te::Engine> (nullptr, nullptr, std::move (b));
        engine->getPluginManager().createBuiltInType<OwnTimesPlugin>();
        edit = te::createEmptyEdit (*engine, home().getChildFile ("remap.tracktionedit"));
        edit->ensureNumberOfAudioTracks (2);

        auto tracks = te::getAudioTracks (*edit);
        first = tracks[0];
        second = tracks[1];

        // At 120 BPM: beats 8..12 are 4..6 s; beats 1..2 are 0.5..1 s.
        beatClip = first->insertMIDIClip ("Beat", { secs (4.0), secs (6.0) });
        beatClip->setOffset (te::TimeDuration::fromSeconds (0.5));   // one beat of content skipped
        beatClip->getSequence().addNote (60, beats (1.0), te::BeatDuration::fromBeats (1.0), 100, 0, nullptr);
        earlyClip = first->insertMIDIClip ("Early", { secs (0.5), secs (1.0) });
        absClip = second->insertMIDIClip ("Absolute", { secs (3.0), secs (5.0) });
        absClip->setSyncType (te::Clip::syncAbsolute);

        volume = first->getVolumePlugin();
        volume->volParam->getCurve().addPoint (secs (1.0), 0.2f, 0.0f);
        volume->volParam->getCurve().addPoint (secs (4.0), 0.8f, 0.0f);

        // Made through the edit's cache, so that the list takes this object for the tree and
        // the pointer kept below stays the one the track holds.
        auto p = edit->getPluginCache().createNewPlugin (juce::ValueTree (te::IDs::PLUGIN)
                                                             .setProperty (te::IDs::type, OwnTimesPlugin::xmlTypeName, nullptr)
                                                             .setProperty ("ownTime", 4.0, nullptr));
        first->pluginList.insertPlugin (p, -1);
        ownTimes = dynamic_cast<OwnTimesPlugin*> (p.get());
        ASSERT_NE (ownTimes, nullptr);
        ASSERT_TRUE (first->pluginList.getPlugins().contains (p.get())) << "the track holds the plug-in made";
        edit->getUndoManager().clearUndoHistory();
    }

    double curveTime (int index) const     { return volume->volParam->getCurve().getPointTime (index).inSeconds(); }
    double beatOf (te::TimePosition t) const { return edit->tempoSequence.toBeats (t).inBeats(); }

    Behaviour* behaviour = nullptr;
    std::unique_ptr<te::Engine> engine;
    std::unique_ptr<te::Edit> edit;
    te::AudioTrack* first = nullptr;
    te::AudioTrack* second = nullptr;
    juce::ReferenceCountedObjectPtr<te::MidiClip> beatClip, earlyClip, absClip;
    te::VolumeAndPanPlugin* volume = nullptr;
    OwnTimesPlugin* ownTimes = nullptr;
};

TEST_F (EngineTempoRemap, EveryChangeOfTheMapKeepsBeatClipsOnTheirBeatsAndUndoesInOneStep)
{
    auto addStepAt4 = [] (te::TempoSequence& ts) { ts.insertTempo (beats (4.0), 60.0, 1.0f); };
    const double T6 = 3.0;   // 120 BPM to beat 6

    const std::vector<Case> cases {
        // 60 BPM throughout: a beat a second.
        { "base tempo halved", {}, [] (auto& ts) { ts.getTempo (0)->setBpm (60.0); }, 2.0, 8.0, 12.0, 60.0 },
        // 120 to beat 4 (2 s), then 60: beat 8 = 2 + 4.
        { "step change inserted at a beat", {}, addStepAt4, 1.0, 6.0, 10.0, 60.0 },
        { "point inserted at a time, then its bpm set", {},
          [] (auto& ts) { ts.insertTempo (secs (2.0))->setBpm (60.0); }, 1.0, 6.0, 10.0, 60.0 },
        // The change moved to beat 6 (3 s): beat 8 = 3 + 2.
        { "change moved later", addStepAt4,
          [] (auto& ts) { ts.getTempo (1)->setStartBeat (beats (6.0)); }, 1.0, T6 + 2.0, T6 + 6.0, 60.0 },
        { "change removed", addStepAt4, [] (auto& ts) { ts.removeTempo (1, true); }, 1.0, 4.0, 6.0, 120.0 },
        { "step made a ramp", [] (auto& ts) { ts.insertTempo (beats (16.0), 60.0, 1.0f); },
          [] (auto& ts) { ts.getTempo (0)->setCurve (0.0f); },
          rampTimeOfBeat (2.0), rampTimeOfBeat (8.0), rampTimeOfBeat (12.0), rampBpmAtBeat (8.0) },
        { "tempo tree changed directly", {},
          [] (auto& ts) { ts.getTempo (0)->state.setProperty (te::modelids::bpm, 60.0, ts.getUndoManager()); },
          2.0, 8.0, 12.0, 60.0 },
        // Signatures change bars, never beats or seconds.
        { "time signature inserted and changed", {},
          [] (auto& ts) { ts.insertTimeSig (beats (4.0))->setNumerator (3); }, 1.0, 4.0, 6.0, 120.0 },
        // Without remapping everything keeps its seconds (those of the map with the step at 4).
        { "change removed without remap", addStepAt4, [] (auto& ts) { ts.removeTempo (1, false); },
          1.0, 6.0, 10.0, 60.0, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dropEdit();
        makeEdit();

        auto& ts = edit->tempoSequence;
        if (c.prepare)
        {
            edit->getUndoManager().beginNewTransaction ("prepare");
            c.prepare (ts);
        }

        // Before the change, under the prepared map.
        ASSERT_NEAR (beatOf (beatClip->getPosition().getStart()), 8.0, 1.0e-9);
        const auto absBefore = absClip->getPosition();
        const auto treeBefore = edit->state.createCopy();
        const double offsetBeats = beatClip->getOffsetInBeats().inBeats();

        edit->getUndoManager().beginNewTransaction ("change");
        c.change (ts);
        const auto treeAfter = edit->state.createCopy();

        if (c.keepsSeconds)
        {
            EXPECT_GT (std::abs (beatOf (beatClip->getPosition().getStart()) - 8.0), 0.5);
            EXPECT_NEAR (beatClip->getPosition().getStart().inSeconds(), c.timeOfBeat8, 1.0e-9);
            EXPECT_NEAR (beatClip->getPosition().getEnd().inSeconds(), c.timeOfBeat12, 1.0e-9);
            EXPECT_NEAR (curveTime (1), c.timeOfBeat8, 1.0e-9);
            EXPECT_NEAR (ownTimes->getOwnTime(), c.timeOfBeat8, 1.0e-9);
        }
        else
        {
            // The clip synced to beats stays on beats 8..12, at the seconds of the new map.
            auto pos = beatClip->getPosition();
            EXPECT_NEAR (pos.getStart().inSeconds(), c.timeOfBeat8, 1.0e-9);
            EXPECT_NEAR (pos.getEnd().inSeconds(), c.timeOfBeat12, 1.0e-9);
            EXPECT_NEAR (beatOf (pos.getStart()), 8.0, 1.0e-9);
            // Its content keeps its beats: the offset is one beat at the tempo there.
            EXPECT_NEAR (pos.getOffset().inSeconds(), offsetBeats * 60.0 / c.bpmAtBeat8, 1.0e-9);
            EXPECT_NEAR (beatClip->getContentStartBeat().inBeats(), 7.0, 1.0e-9);
            EXPECT_NEAR (earlyClip->getPosition().getEnd().inSeconds(), c.timeOfBeat2, 1.0e-9);

            // Automation points and the plug-in's own time follow their beats (2 and 8).
            EXPECT_NEAR (curveTime (0), c.timeOfBeat2, 1.0e-9);
            EXPECT_NEAR (curveTime (1), c.timeOfBeat8, 1.0e-9);
            EXPECT_NEAR (ownTimes->getOwnTime(), c.timeOfBeat8, 1.0e-9);
        }

        // A clip in absolute time keeps its exact seconds.
        EXPECT_EQ (absClip->getPosition().getStart(), absBefore.getStart());
        EXPECT_EQ (absClip->getPosition().getEnd(), absBefore.getEnd());

        // One undo gives back the exact tree, and the live objects read it.
        edit->undo();
        EXPECT_TRUE (edit->state.isEquivalentTo (treeBefore));
        EXPECT_NEAR (beatOf (beatClip->getPosition().getStart()), 8.0, 1.0e-9);
        EXPECT_EQ (absClip->getPosition().getStart(), absBefore.getStart());

        edit->redo();
        EXPECT_TRUE (edit->state.isEquivalentTo (treeAfter));
        EXPECT_NEAR (beatClip->getPosition().getStart().inSeconds(), c.timeOfBeat8, 1.0e-9);
    }
}

TEST_F (EngineTempoRemap, AutomationKeepsItsSecondsWhenTheBehaviourSaysSo)
{
    behaviour->remapAutomation = false;

    edit->getUndoManager().beginNewTransaction ("tempo");
    edit->tempoSequence.getTempo (0)->setBpm (60.0);

    // Clips still follow the beats (60 BPM: beat 8 is 8 s); the plug-in's curve and own
    // time stay where they were.
    EXPECT_NEAR (beatClip->getPosition().getStart().inSeconds(), 8.0, 1.0e-9);
    EXPECT_EQ (curveTime (0), 1.0);
    EXPECT_EQ (curveTime (1), 4.0);
    EXPECT_EQ (ownTimes->getOwnTime(), 4.0);
}

TEST_F (EngineTempoRemap, AudioNotStretchedToTheTempoKeepsItsFileOffset)
{
    auto wav = home().getChildFile ("tone.wav");
    ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 10.0, 44100.0), 44100.0));

    // Both at beats 8..12 (4..6 s at 120 BPM), synced to the beats.
    auto plain = second->insertWaveClip ("Plain", wav, { { secs (4.0), secs (6.0) }, te::TimeDuration::fromSeconds (0.25) },
                                         te::DeleteExistingClips::no);
    auto warped = first->insertWaveClip ("Warped", wav, { { secs (7.0), secs (8.0) }, te::TimeDuration::fromSeconds (0.5) },
                                         te::DeleteExistingClips::no);
    ASSERT_NE (plain, nullptr);
    ASSERT_NE (warped, nullptr);
    plain->setSyncType (te::Clip::syncBarsBeats);
    warped->setSyncType (te::Clip::syncBarsBeats);
    warped->setAutoTempo (true);

    edit->getUndoManager().beginNewTransaction ("tempo");
    edit->tempoSequence.getTempo (0)->setBpm (60.0);

    // 60 BPM: beats 8..12 are 8..12 s and beats 14..16 are 14..16 s.
    EXPECT_NEAR (plain->getPosition().getStart().inSeconds(), 8.0, 1.0e-9);
    EXPECT_NEAR (plain->getPosition().getEnd().inSeconds(), 12.0, 1.0e-9);
    EXPECT_EQ (plain->getPosition().getOffset().inSeconds(), 0.25);   // the same point of the file
    EXPECT_NEAR (warped->getPosition().getStart().inSeconds(), 14.0, 1.0e-9);
    EXPECT_NEAR (warped->getPosition().getOffset().inSeconds(), 1.0, 1.0e-9);   // one beat of content
}

TEST_F (EngineTempoRemap, ClipsTheChangeDoesNotReachAreNotTouched)
{
    // A change at beat 4 leaves beats 1..2 where they were: not even a rounding of their
    // seconds may become a change.
    const auto early = earlyClip->state.createCopy();
    edit->getUndoManager().beginNewTransaction ("tempo");
    edit->tempoSequence.insertTempo (beats (4.0), 90.0, 1.0f);

    EXPECT_TRUE (earlyClip->state.isEquivalentTo (early));
    EXPECT_EQ (curveTime (0), 1.0);
    // 120 to beat 4 (2 s), then 90 BPM: beat 8 is 2 + 4 × 60 / 90 s.
    EXPECT_NEAR (beatClip->getPosition().getStart().inSeconds(), 2.0 + 4.0 * 60.0 / 90.0, 1.0e-9);
}

TEST_F (EngineTempoRemap, RackPluginsAndMacrosFollowTheBeatsToo)
{
    auto rack = edit->getRackList().addNewRackType();
    ASSERT_NE (rack, nullptr);
    auto macro = rack->createMacroParameter();
    ASSERT_NE (macro, nullptr);
    macro->getCurve().addPoint (secs (4.0), 0.5f, 0.0f);   // beat 8

    auto inner = edit->getPluginCache().createNewPlugin (juce::Identifier (OwnTimesPlugin::xmlTypeName), {});
    ASSERT_NE (inner, nullptr);
    inner->state.setProperty ("ownTime", 2.0, nullptr);
    ASSERT_TRUE (rack->addPlugin (inner, {}, false));
    const auto before = edit->state.createCopy();

    edit->getUndoManager().beginNewTransaction ("tempo");
    edit->tempoSequence.getTempo (0)->setBpm (60.0);

    // 60 BPM: beat 8 is 8 s, beat 4 is 4 s.
    EXPECT_NEAR (macro->getCurve().getPointTime (0).inSeconds(), 8.0, 1.0e-9);
    EXPECT_NEAR (dynamic_cast<OwnTimesPlugin*> (inner.get())->getOwnTime(), 4.0, 1.0e-9);

    edit->undo();
    EXPECT_TRUE (edit->state.isEquivalentTo (before));
}
