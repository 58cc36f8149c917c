// The brain's readout taken into a headless session (the values kept, and the one-time
// alignment of a still-default grid to a detected tempo and key, one undo step said in the
// feed, that leaves an untouched scratch session unchanged), and the engine facts reported to
// the brain where they differ from its copy, and the brain's strips set on the tracks (heard
// on the rendered mix) or the tracks' own state sent back, the outputs the brain cleared, and
// the line that sums a result up.
#include "daw/app/StoredIds.h"
#include "daw/core/brain/EngineFacts.h"
#include "daw/core/brain/MixResults.h"
#include "daw/core/brain/Readout.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawEngineFacts.h"
#include "daw/session/DawHarmony.h"
#include "tests/core/CoreMixResultFixture.h"
#include "tests/support/RenderedAudio.h"

#include "engine/model/Edit.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/PitchSetting.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"

namespace core_mix_result_readout
{
    // Readouts are handed straight to readout::apply, with no errand or brain between, and take
    // effect before the call returns, so the tests check the grid on the next line without pumping
    // messages.
    class CoreMixResultReadout : public qtest::MixResultSessionTest
    {
    protected:
        double firstBpm()    { return edit().tempoSequence.getTempo (0)->getBpm(); }

        void readout (const juce::String& json)    { dawcore::readout::apply (*session, parsed (json)); }

        // Fetched anew at each use, because openWith replaces the session and a reference kept
        // across it would dangle.
        dawcore::MixResultState& state()           { return session->mixResults(); }
    };
}

using namespace core_mix_result_readout;

//==============================================================================
TEST_F (CoreMixResultReadout, OnlyAConfidentDetectionOnADefaultGridMovesIt)
{
    struct Case { double editBpm; double confidence; double expected; };
    // Each pair straddles a limit. A confidence of 0.49 is too low to move even a grid at exactly
    // 120, while 0.8 is enough. 120.04 still counts as the default tempo and goes to 98, but
    // 120.06 counts as a chosen tempo and stays.
    const Case cases[] = { { 120.0, 0.49, 120.0 }, { 120.04, 0.8, 98.0 }, { 120.06, 0.8, 120.06 } };

    for (const auto& c : cases)
    {
        // A fresh session for each case, since an alignment happens once per session and would
        // otherwise block the cases after it.
        openWith ({ "a" });
        edit().tempoSequence.getTempo (0)->setBpm (c.editBpm);
        readout ("{\"tempo_bpm\": 98, \"tempo_confidence\": " + juce::String (c.confidence) + "}");
        EXPECT_NEAR (firstBpm(), c.expected, 1.0e-9) << c.editBpm << " at " << c.confidence;
        // The detected tempo is kept for display in every case, including those where the grid
        // stays put.
        EXPECT_NEAR (state().readoutTempoBpm, 98.0, 1.0e-9);
    }
}

TEST_F (CoreMixResultReadout, ADetectedTempoAlignsTheGridOnceAsOneStepUnlessTheUserSetTheTempo)
{
    openWith ({ "a" });
    readout (R"({"tempo_bpm": 98, "tempo_confidence": 0.8})");
    EXPECT_NEAR (firstBpm(), 98.0, 1.0e-9);
    EXPECT_EQ (lastFeedText(), juce::String::fromUTF8 ("grid aligned to the detected tempo 98.0 BPM \xe2\x80\x94 the BPM cell overrides it"));
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "align grid to the song");
    EXPECT_EQ (host.gridAlignments, 1);

    readout (R"({"tempo_bpm": 101, "tempo_confidence": 0.9})");
    EXPECT_NEAR (firstBpm(), 98.0, 1.0e-9) << "the grid follows a detection once";

    // A tempo the user set (by the command) is never moved.
    openWith ({ "a" });
    // The host outlives the session that openWith replaces, so the line and the count from the
    // first half are cleared here before the second half checks that there are none.
    host.feedLines.clear();
    host.gridAlignments = 0;
    // The tempo set equals the default, so the number alone cannot show that the user chose it.
    // The command has to leave its own mark, or the 0.8 detection below would move the grid to 98.
    ok ("tempo.set", R"({"bpm": 120})");
    readout (R"({"tempo_bpm": 98, "tempo_confidence": 0.8, "tempo_source": "file name"})");
    EXPECT_NEAR (firstBpm(), 120.0, 1.0e-9);
    // An alignment that was held back is not recorded as done.
    EXPECT_FALSE (state().gridTempoSettled);
    EXPECT_EQ (host.gridAlignments, 0);
    EXPECT_TRUE (host.feedLines.isEmpty()) << host.feedLines.joinIntoString ("|");
}

TEST_F (CoreMixResultReadout, ADetectedKeyOtherThanTheDefaultAddsItsKeyChange)
{
    openWith ({ "a" });
    // Belongs to the edit of this first session. The second openWith below replaces that edit,
    // which is why the pitch sequence is fetched again as "now".
    auto& pitches = edit().pitchSequence;
    readout (R"({"key": {"tonic": "C", "mode": "major", "confidence": 0.9}})");
    // C major is already the default, so the key counts as settled without any change being
    // written.
    EXPECT_TRUE (state().gridKeySettled);
    EXPECT_EQ (pitches.getPitch (0)->getPitch(), 0);
    EXPECT_EQ (state().readoutKeyText, "C major");
    // Opening the session may have left other undo steps, so only a step with the alignment's own
    // name would show that the grid was touched.
    EXPECT_FALSE (edit().getUndoManager().canUndo() && edit().getUndoManager().getUndoDescription() == "align grid to the song");

    openWith ({ "a" });
    readout (R"({"key": {"tonic": "A", "mode": "minor", "confidence": 0.7}})");
    auto& now = edit().pitchSequence;
    ASSERT_GE (now.getNumPitches(), 1);
    // The key holds from the very start of the edit, not from some later beat.
    EXPECT_EQ (now.getPitch (0)->getStartBeat().inBeats(), 0.0);
    // Pitches count semitones up from C at 0, which makes A 9.
    EXPECT_EQ (now.getPitch (0)->getPitch(), 9);
    EXPECT_EQ ((int) now.getPitch (0)->getScale(), (int) dawsession::parseScale ("minor"));
    EXPECT_EQ (lastFeedText(), juce::String::fromUTF8 ("grid aligned to the detected key A minor \xe2\x80\x94 one Ctrl+Z takes it back"));

    edit().getUndoManager().undo();
    EXPECT_EQ (now.getPitch (0)->getPitch(), 0) << "one undo takes it back";
}

TEST_F (CoreMixResultReadout, AnAlignmentInAnUntouchedScratchSessionLeavesItUnchanged)
{
    // Set before the session opens, and openWith hands the same host to it, so the flag is in
    // force for the whole session.
    host.scratch = true;
    openWith ({ "a" });
    // Opening the folder may itself mark the edit as changed, so the mark is reset to make the
    // alignment the only thing that could set it again.
    edit().resetChangedStatus();
    ASSERT_FALSE (edit().hasChangedSinceSaved());
    readout (R"({"tempo_bpm": 98, "tempo_confidence": 0.8, "key": {"tonic": "D", "mode": "minor", "confidence": 0.8}})");
    // The tempo and the key (D is 2 semitones above C) are checked first, so the unchanged status
    // below cannot come from an alignment that did nothing.
    EXPECT_NEAR (firstBpm(), 98.0, 1.0e-9);
    EXPECT_EQ (edit().pitchSequence.getPitch (0)->getPitch(), 2);
    EXPECT_FALSE (edit().hasChangedSinceSaved());

    // A project's alignment is a change to save.
    host.scratch = false;
    openWith ({ "a" });
    edit().resetChangedStatus();
    readout (R"({"tempo_bpm": 98, "tempo_confidence": 0.8})");
    EXPECT_TRUE (edit().hasChangedSinceSaved());
}

TEST_F (CoreMixResultReadout, ReadoutValuesAreKeptAndASilentReadoutChangesNone)
{
    openWith ({ "a" });
    // A confidence of 0.2 is too low for the grid but the values are still kept, and the key needs
    // no confidence at all for its text.
    readout (R"({"tempo_bpm": 91, "tempo_confidence": 0.2, "key": {"tonic": "E", "mode": "minor"}, "lufs_i": -14.5,
                 "true_peak_dbtp": -0.4, "spectral_tilt_db_per_oct": -4.5})");
    // Carries nulls and new numbers together with "silent": none of them may get through, neither
    // the nulls as a reset nor -30 as a new loudness.
    readout (R"({"silent": true, "tempo_bpm": null, "key": null, "lufs_i": -30, "tempo_confidence": 1})");

    EXPECT_NEAR (state().readoutTempoBpm, 91.0, 1.0e-9);
    EXPECT_NEAR (state().readoutTempoConfidence, 0.2f, 1.0e-6f);
    EXPECT_EQ (state().readoutKeyText, "E minor");
    EXPECT_NEAR (state().readoutLufsI, -14.5f, 1.0e-6f);
    EXPECT_NEAR (state().readoutTruePeakDbtp, -0.4f, 1.0e-6f);
    EXPECT_TRUE (state().readoutTiltKnown);

    // Without "silent" a null is a statement: it sets the tempo back to 0 and empties the key. The
    // loudness is not mentioned here, which is different from null, so it keeps its value.
    readout (R"({"tempo_bpm": null, "key": null})");
    EXPECT_EQ (state().readoutTempoBpm, 0.0);
    EXPECT_TRUE (state().readoutKeyText.isEmpty());
    EXPECT_NEAR (state().readoutLufsI, -14.5f, 1.0e-6f) << "absent values stay";
}

//==============================================================================
// The engine facts told to the brain
//==============================================================================
namespace core_mix_result_facts
{
    namespace te = tracktion::engine;

    // The tests change a track, call report() and read what was sent from host.coedits. That list
    // keeps growing, so it is cleared wherever a later check must see only new reports.
    class CoreMixResultFacts : public qtest::MixResultSessionTest
    {
    protected:
        te::DeviceChainPlugin& node (const juce::String& stem)
        {
            auto* chain = trackNamed (stem)->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
            EXPECT_NE (chain, nullptr) << stem;
            return *chain;
        }

        /** The facts reported of the stem since the last clear. */
        juce::StringArray factsOf (const juce::String& stem)
        {
            juce::StringArray found;

            // The prefix runs on to "&delay_ms=", so stem "a" does not match a stem "ab", and
            // other edits of the same stem, such as its pan, are not counted as facts.
            for (const auto& url : host.coedits)
                if (url.startsWith ("/api/set_stem?stem=" + juce::URL::addEscapeChars (stem, true) + "&delay_ms="))
                    found.add (url);

            return found;
        }

        // Returns how many reports went out, so 0 means the brain's copy already agrees.
        int report()    { return dawcore::enginefacts::report (*session); }
    };
}

using namespace core_mix_result_facts;

TEST_F (CoreMixResultFacts, ADelayIsReportedOnlyPastItsTolerance)
{
    openWith ({ "a" });
    session->brainLink().stemFactsReported = true; // the brain holds stems
    dawcore::enginefacts::follow (*session, "a");
    node ("a").setTrackDelayMs (10.0, nullptr);
    // Sends the 10 ms once, which makes 10.0 the brain's copy that the steps below are measured
    // against.
    EXPECT_EQ (report(), 1);
    host.coedits.clear();

    // Each delay is compared with the last one told, not the last one seen. 10.04 is 0.04 from
    // 10.0 and stays quiet, so the copy remains 10.0. 10.05 is then 0.05 away and is reported,
    // although it moved only 0.01 since the step before. The repeat finds the copy at 10.05 and
    // sends nothing.
    const std::tuple<double, int, const char*> steps[] = {
        { 10.04, 0, "" }, { 10.05, 1, // the whole file from 0:00 is no window
           "/api/set_stem?stem=a&delay_ms=10.05&vca_db=0.00&output=master&clip_at_s=0.0000"
                                       "&clip_from_s=0.0000&clip_for_s=0.0000&frozen=%3Alive&clips=-" },
        { 10.05, 0, "" },
    };

    for (const auto& [ms, reports, url] : steps)
    {
        node ("a").setTrackDelayMs (ms, nullptr);
        EXPECT_EQ (report(), reports) << ms;

        if (reports > 0)
            EXPECT_EQ (factsOf ("a").joinIntoString ("|"), url);

        // Cleared at every step, so that the text compared is only what that step sent.
        host.coedits.clear();
    }
}

TEST_F (CoreMixResultFacts, OnlyFollowedStemsOfABrainThatHoldsStemsAreReported)
{
    openWith ({ "a", "b" });
    // Has no effect yet, as the brain is not known to hold stems; that is why the same call is
    // made again once the flag is set.
    dawcore::enginefacts::follow (*session, "a");
    node ("a").setTrackDelayMs (7.0, nullptr);
    EXPECT_EQ (report(), 0) << "a brain that holds no stems follows none";

    session->brainLink().stemFactsReported = true;
    // The delay is already 7 ms when the stem is followed, and it is still reported below.
    // Following therefore does not take the track's present state for what the brain knows.
    dawcore::enginefacts::follow (*session, "a");
    node ("b").setTrackDelayMs (7.0, nullptr);
    EXPECT_EQ (report(), 1);
    EXPECT_EQ (factsOf ("a").size(), 1);
    EXPECT_TRUE (factsOf ("b").isEmpty()) << "b is not followed";

    // Following again never replaces what the brain was told.
    host.coedits.clear();
    // Were the brain's copy started over here, the 7 ms would look new and be sent a second time.
    dawcore::enginefacts::follow (*session, "a");
    EXPECT_EQ (report(), 0);
}

TEST_F (CoreMixResultFacts, OutputsAsTheBrainStoresThem)
{
    // Several targets share one stored form: "device:Out 3+4" and "ext:2" both become "ext", and
    // "master" and the empty target both become empty. The stored form therefore cannot be turned
    // back into the exact target.
    const std::pair<const char*, const char*> cases[] = {
        { "sends_only", "sends_only" }, { "track:Bass", "track:Bass" }, { "device:Out 3+4", "ext" },
        { "ext:2", "ext" }, { "", "" }, { "master", "" },
    };

    for (const auto& [target, stored] : cases)
        EXPECT_EQ (dawcore::enginefacts::outputAsBrainStores (target), stored) << target;
}

TEST_F (CoreMixResultFacts, TheStripsFactsAndTempoMapBecomeTheBrainsCopy)
{
    openWith ({ "a" });
    auto& state = session->mixResults();
    // Everything but the delay agrees with the track, which has none: 3.0 against 0.
    const auto strip = parsed (R"({"a": {"role": "lead", "delay_ms": 3.0, "output": "", "clip_at_s": 0, "clip_from_s": 0,
                                          "clip_for_s": 0, "frozen": "", "clips": ""}})");
    // The same map as the fresh edit's own, 120 BPM and 4/4 from the start, so taking it must not
    // cause an answer.
    state.brainTempoMap = parsed (R"({"tempos": [[0, 120, 0]], "time_sigs": [[0, 4, 4]]})");
    state.tempoMapPending = true;
    dawcore::enginefacts::takeStripFacts (*session, strip);

    EXPECT_EQ (state.stemRoles["a"], "lead");
    EXPECT_TRUE (state.brainTempoFactKnown);
    EXPECT_FALSE (state.tempoMapPending);
    ASSERT_EQ (host.coedits.size(), 1) << "the brain's tempo map is the edit's: " << host.coedits.joinIntoString ("|");
    EXPECT_TRUE (host.coedits[0].startsWith ("/api/set_stem?stem=a&delay_ms=0.00&")) << "the brain holds a delay the track does not have";

    // A map taken once is not taken again until another comes.
    host.coedits.clear();
    // 100 BPM differs from the edit's 120, yet nothing may be sent, because the pending flag was
    // cleared when the first map was taken.
    state.brainTempoMap = parsed (R"({"tempos": [[0, 100, 0]]})");
    dawcore::enginefacts::takeStripFacts (*session, parsed ("{}"));
    EXPECT_TRUE (host.coedits.isEmpty());

    // With the flag set, the same map is compared at last. The edit is not changed to 100 BPM; its
    // own map is sent back, so the session wins. The empty strip names no stem, which leaves the
    // map as the only thing that can be sent.
    state.tempoMapPending = true;
    dawcore::enginefacts::takeStripFacts (*session, parsed ("{}"));
    ASSERT_EQ (host.coedits.size(), 1);
    EXPECT_EQ (host.coedits[0], "/api/set_tempo_map?" + dawsession::tempoMapFact (edit()));
}

//==============================================================================
// The brain's strips on the tracks
//==============================================================================
namespace core_mix_result_strips
{
    namespace te = tracktion::engine;
    using Waiting = dawcore::mixresults::CoeditsWaiting;

    float channelRms (const juce::AudioBuffer<float>& b, int channel)
    {
        return b.getRMSLevel (channel, 0, b.getNumSamples());
    }

    // Strips go directly into mixresults::applyStrip. Much depends on whether a stem has been
    // mentioned before: at the first mention a difference is answered with the track's own state,
    // and after that a new value is set on the track. Several tests therefore start with a strip
    // that agrees with the track.
    class CoreMixResultStrips : public qtest::MixResultSessionTest
    {
    protected:
        /** Takes the strip of a mix result, as the session takes it with nothing waiting. */
        void strip (const juce::String& json, Waiting waiting = Waiting::none)
        {
            // Takes the JSON of a whole result and passes on only its "strip" object, with no
            // co-edits waiting unless the test says so.
            dawcore::mixresults::applyStrip (*session, parsed (json)["strip"], waiting, false);
        }

        /** The co-edits sent that start with the prefix. */
        juce::StringArray sentStartingWith (const juce::String& prefix) const
        {
            // Keeps the order of sending, so a joined comparison also checks which edit went
            // first.
            juce::StringArray found;

            for (const auto& url : host.coedits)
                if (url.startsWith (prefix))
                    found.add (url);

            return found;
        }

        /** The whole mix (without the master's devices) over its first seconds. */
        juce::AudioBuffer<float> renderMix (double seconds)
        {
            return qtest::renderedAudio (edit(), nullptr, 0.0, seconds, home().getChildFile ("mix.wav"), rate);
        }

        te::AudioTrack& track (const juce::String& name)
        {
            auto* t = trackNamed (name);
            EXPECT_NE (t, nullptr) << name;
            return *t;
        }
    };
}

using namespace core_mix_result_strips;

TEST_F (CoreMixResultStrips, TheBrainsPanIsSetExactlyAndHeard)
{
    openWith ({ "a" });
    auto* volume = track ("a").getVolumePlugin();
    ASSERT_NE (volume, nullptr);
    // Matches what the brain says first, which uses up the first mention without a correction. The
    // pans that follow then count as news and are set.
    volume->setPan (0.3f);

    // The first word about the stem agrees with the track, so nothing goes back.
    strip (R"({"strip": {"a": {"pan": 0.3}}})");
    EXPECT_TRUE (sentStartingWith ("/api/set_stem?stem=a&pan").isEmpty());

    // 0.004 ends at exactly the centre, 1.7 is held to the end of the range at 1.0, and -0.25
    // passes through unchanged. The exact comparison is intended, since all three results are
    // exact as floats.
    const std::pair<double, float> cases[] = { { 0.004, 0.0f }, { 1.7, 1.0f }, { -0.25, -0.25f } };

    for (const auto& [said, set] : cases)
    {
        strip ("{\"strip\": {\"a\": {\"pan\": " + juce::String (said) + "}}}");
        EXPECT_EQ (volume->getPan(), set) << said;
    }

    strip (R"({"strip": {"a": {"pan": 1.0}}})");
    ASSERT_EQ (volume->getPan(), 1.0f);
    const auto heard = renderMix (0.5);
    // The stem is a sine of amplitude 0.5, about 0.35 RMS before panning, so the two limits of
    // 0.001 and 0.1 leave wide room between silence and sound.
    EXPECT_LT (channelRms (heard, 0), 0.001f) << "hard right leaves the left channel silent";
    EXPECT_GT (channelRms (heard, 1), 0.1f);
    ASSERT_FALSE (host.feedEvents.isEmpty());
    EXPECT_EQ (host.feedEvents.getLast().toString(), juce::String::fromUTF8 ("\xc2\xb7 the engineer set a pan 1.00"));
}

TEST_F (CoreMixResultStrips, ARepeatedMuteLeavesTheUsersOwnMute)
{
    openWith ({ "a" });
    auto& a = track ("a");

    // The first mention agrees with the unmuted track, so the mute on the next line is news and is
    // carried out instead of being answered.
    strip (R"({"strip": {"a": {"muted": false}}})");
    strip (R"({"strip": {"a": {"muted": true}}})");
    // The false argument asks for the track's own mute only, leaving out any mute that comes from
    // where it is routed.
    EXPECT_TRUE (a.isMuted (false));
    EXPECT_LT (qtest::audio::rms (renderMix (0.5)), 0.001f) << "the brain's mute is heard";

    a.setMute (false);
    // The strip is compared with what the brain last said, not with the track. Muted was said
    // before, so the user's unmute stands.
    strip (R"({"strip": {"a": {"muted": true}}})");
    EXPECT_FALSE (a.isMuted (false)) << "the brain said nothing new";
    EXPECT_GT (qtest::audio::rms (renderMix (0.5)), 0.1f);

    // Muted and excluded are weighed as one state, out of the mix. Going from one to the other is
    // no change, so the track keeps playing.
    strip (R"({"strip": {"a": {"excluded": true}}})");
    EXPECT_FALSE (a.isMuted (false)) << "muted or excluded: still out, as last said";
}

TEST_F (CoreMixResultStrips, TheFirstWordAboutAStemHearsTheTracksOwnMute)
{
    openWith ({ "a", "b" });
    track ("a").setMute (true);

    // Both stems disagree with their tracks at the first mention: a is said to be audible while
    // the user has muted it, and b is said to be excluded while it plays.
    strip (R"({"strip": {"a": {"muted": false}, "b": {"excluded": true}}})");
    // For b both flags are sent as false, because either of them alone would keep the stem out of
    // the brain's mix.
    EXPECT_EQ (sentStartingWith ("/api/set_stem?stem=").joinIntoString ("|"),
               "/api/set_stem?stem=a&muted=true|/api/set_stem?stem=b&muted=false&excluded=false");
    EXPECT_TRUE (track ("a").isMuted (false)) << "the track is left as the user has it";
    EXPECT_FALSE (track ("b").isMuted (false));
    // The remembered strip takes on the corrected values rather than those the brain said, so
    // later strips are compared with the state the track really has.
    EXPECT_TRUE (session->mixResults().brainStrips.at ("a").muted);
    EXPECT_FALSE (session->mixResults().brainStrips.at ("b").excluded);
}

TEST_F (CoreMixResultStrips, WaitingCoeditsHoldTheStripOrItsFacts)
{
    openWith ({ "a" });
    // The first mention, agreeing with the track, so that the 0.5 below is a change to set and not
    // a difference to send back.
    strip (R"({"strip": {"a": {"pan": 0}}})");
    // The same strip is taken three times, and only what is waiting differs. Whatever a round
    // holds back must leave no trace, or the next round would take it for old news.
    const auto said = R"({"strip": {"a": {"pan": 0.5, "role": "lead", "delay_ms": 4.0}}})";

    // The user's own edits waiting hold the whole strip.
    strip (said, Waiting::usersOwn);
    EXPECT_EQ (track ("a").getVolumePlugin()->getPan(), 0.0f);
    // Looked up with count, because operator[] would add the very entry whose absence is being
    // checked.
    EXPECT_EQ (session->mixResults().stemRoles.count ("a"), 0u);

    // Fact reports alone hold only the facts.
    strip (said, Waiting::factReportsOnly);
    // The pan is not a fact, so it goes through while the role and the delay are held.
    EXPECT_EQ (track ("a").getVolumePlugin()->getPan(), 0.5f);
    EXPECT_EQ (session->mixResults().stemRoles.count ("a"), 0u);
    EXPECT_EQ (session->mixResults().brainFacts.count ("a"), 0u);

    // With nothing waiting the facts are taken at last. The brain says 4.0 ms and the track has 0,
    // so the track's value is sent and also becomes the remembered copy.
    strip (said);
    EXPECT_EQ (session->mixResults().stemRoles["a"], "lead");
    EXPECT_NEAR (session->mixResults().brainFacts["a"].delayMs, 0.0, 1.0e-9) << "the track's own delay was sent back";
    // One report in the whole test: neither of the held rounds sent the delay.
    EXPECT_EQ (sentStartingWith ("/api/set_stem?stem=a&delay_ms=0.00&").size(), 1);
}

TEST_F (CoreMixResultStrips, TheOutputsTheBrainClearedGoBackToTheMasterUnlessTheUsersEditsWait)
{
    openWith ({ "a", "b", "c" });

    // Routes b and c to a and leaves a without an output of its own. No undo manager is passed, so
    // this setup cannot be taken back by the undo at the end.
    for (const auto* name : { "b", "c" })
        track (name).state.setProperty (storedids::outputTarget, "track:a", nullptr);

    // Covers three cases: b is routed and cleared, c is routed but only has a pan, and a is
    // cleared without having a route.
    const auto cleared = parsed (R"({"b": {"output_cleared": true}, "c": {"pan": 0.2}, "a": {"output_cleared": true}})");
    EXPECT_EQ (dawcore::mixresults::clearOutputsTheBrainRouted (*session, cleared, Waiting::usersOwn), 0);
    EXPECT_EQ (track ("b").state[storedids::outputTarget].toString(), "track:a");
    EXPECT_TRUE (host.coedits.isEmpty());

    // The caller's step takes the change (a routing plan's "agent routing").
    edit().getUndoManager().beginNewTransaction ("agent routing");
    // Returns the number of tracks changed, not of edits sent: only b had a route to remove,
    // although two edits go out.
    EXPECT_EQ (dawcore::mixresults::clearOutputsTheBrainRouted (*session, cleared, Waiting::factReportsOnly), 1);
    // The property is removed, not set to an empty text, which is how a track that was never
    // routed looks.
    EXPECT_FALSE (track ("b").state.hasProperty (storedids::outputTarget));
    EXPECT_EQ (track ("c").state[storedids::outputTarget].toString(), "track:a") << "the brain cleared only b's";
    // The edits follow the order of the stems in the strip, b before a, and not the order of the
    // tracks.
    EXPECT_EQ (host.coedits.joinIntoString ("|"), "/api/set_stem?stem=b&output=master|/api/set_stem?stem=a&output=master")
        << "a stem with no output of its own is still told back";

    edit().getUndoManager().undo();
    EXPECT_EQ (track ("b").state[storedids::outputTarget].toString(), "track:a") << "the change is undoable";
}

//==============================================================================
TEST (CoreMixResultSummary, TheSummaryTellsHowTheRunEnded)
{
    // The estimate flag changes only how the cost is written, putting the API mark in front of it.
    struct Case { const char* result; const char* summary; bool estimate; const char* shown; };
    // The stop reason decides first. "regressed" is matched by its beginning, so "regressed after
    // pass 3" counts too, and its fixed text replaces the summary but keeps the cost. Cancelled
    // and spend-limit runs show neither summary nor cost, even at 0.5. An error with moves and a
    // note keeps the summary and adds the note; a bare error reads as failed. "targets met" adds
    // nothing, while another reason is appended. A cost of 0.05 gets four decimals and 0.25 gets
    // two.
    const Case cases[] = {
        { R"({"stop_reason": "regressed after pass 3", "cost_usd": 0.05})", "", false,
          "reverted to the best pass (later passes made it worse)  \xc2\xb7  $0.0500" },
        { R"({"stop_reason": "regressed", "cost_usd": 0.25})", "mixed", false,
          "reverted to the best pass (later passes made it worse)  \xc2\xb7  $0.25" },
        { R"({"stop_reason": "targets met", "cost_usd": 0.25})", "mixed", true, "mixed  \xc2\xb7  \xe2\x89\x88 API $0.25" },
        { R"({"stop_reason": "error"})", "mixed", false, "run failed: error" },
        { R"({"stop_reason": "error", "notes": ["the engine stalled"], "moves": [{"param": "gain_db"}]})", "mixed", false,
          "mixed  \xc2\xb7  stopped: the engine stalled" },
        { R"({"stop_reason": "cancelled", "cost_usd": 0.5})", "mixed", false, "run cancelled" },
        { R"({"stop_reason": "spend limit reached", "cost_usd": 0.5})", "mixed", false, "stopped \xc2\xb7 spend limit" },
        { R"({"stop_reason": "targets met"})", "mixed", false, "mixed" },
        { R"({"stop_reason": "out of passes"})", "mixed", false, "mixed  \xc2\xb7  out of passes" },
        { "{}", "", false, "" },
    };

    // The summary is worked out from its arguments alone, so no session is opened. The expected
    // texts hold UTF-8 bytes for the dot and the sign before API, hence the conversion.
    for (const auto& c : cases)
        EXPECT_EQ (dawcore::mixresults::summary (juce::JSON::parse (c.result), c.summary, c.estimate), juce::String::fromUTF8 (c.shown))
            << c.result;
}
