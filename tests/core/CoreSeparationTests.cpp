// Splitting a track into stems on a headless session against the stand-in brain: the request,
// the stems landed on new tracks shaped like the source clip, the source muted so that the
// stems together sound as the source did, and stem paths that would leave the project folder
// refused.

#include "daw/core/brain/Separation.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/support/AudioCompare.h"
#include "tests/support/AudioGen.h"
#include "tests/support/RenderedAudio.h"
#include "tests/support/StandInSessionFixture.h"

namespace core_separation_tests
{
    namespace te = tracktion::engine;

    // Files are written and renders are made at this one rate, so no resampling blurs the
    // comparison of the sound before and after a split.
    constexpr double stemRate = 44100.0;

    // For expected texts with a dash or an ellipsis: juce::String's plain char constructor expects
    // ASCII and would garble their bytes.
    juce::String utf8s (const char* text)    { return juce::String::fromUTF8 (text); }

    // Builds the same list of {"wav": path} objects that the scripted replies carry, so a test can
    // call the landing directly without running the brain.
    juce::var stemsOf (const juce::StringArray& wavs)
    {
        juce::Array<juce::var> list;

        for (const auto& wav : wavs)
        {
            // The object is reference counted, and the var made from it two lines below takes over
            // its ownership, so nothing here deletes it.
            auto* o = new juce::DynamicObject();
            o->setProperty ("wav", wav);
            list.add (juce::var (o));
        }

        return list;
    }

    /** A tone of that frequency as a stem (2 s, stereo). */
    juce::AudioBuffer<float> stemTone (double frequency)    { return qtest::audio::sine (frequency, 0.25f, 2.0, stemRate); }

    /** A session with the stand-in brain as its brain and the track "Mix" playing "Mix.wav"
        (the sum of the stem tones of 220 Hz and 330 Hz, 2 s) from the project folder. */
    class SeparationTest : public qtest::StandInSessionTest
    {
    protected:
        // A plain pointer that does not keep the clip alive. A test that removes the clip has to
        // clear it and must not use it afterwards.
        te::Clip* sourceClip = nullptr;

        void SetUp() override
        {
            // This has to come first: the edit and the project folder used below belong to the
            // base fixture.
            qtest::StandInSessionTest::SetUp();

            // Each tone peaks at 0.25, so their sum stays within 0.5 and cannot clip. As it is
            // exactly the two stem tones added, stems at 220 Hz and 330 Hz can rebuild the mix.
            auto sum = stemTone (220.0);
            const auto upper = stemTone (330.0);

            for (int ch = 0; ch < sum.getNumChannels(); ++ch)
                sum.addFrom (ch, 0, upper, ch, 0, sum.getNumSamples());

            const auto mixWav = folder.getChildFile ("Mix.wav");
            ASSERT_TRUE (qtest::audio::write (mixWav, sum, stemRate, 32));
            setTrackCount (1);
            trackNamed ("Audio 1")->setName ("Mix");
            // The clip covers 0 to 2 s of the timeline with no offset into the file, so it plays
            // the whole tone.
            const te::ClipPosition where { { {}, te::TimePosition::fromSeconds (2.0) }, {} };
            sourceClip = trackNamed ("Mix")->insertWaveClip ("Mix", mixWav, where, te::DeleteExistingClips::no).get();
            ASSERT_NE (sourceClip, nullptr);
        }

        /** The source clip moved to 0.5 s and cut to 0.6 s, the split's inputs set from it as
            track.separate sets them, and stem files of those names in the project's "stems". */
        void splitInputs (const juce::StringArray& stemNames)
        {
            // The start moves with the length kept, and then the length is cut, so the clip covers
            // 0.5 s to 1.1 s. A stem clip that ignored the source's shape would differ from it in
            // both start and length.
            sourceClip->setStart (te::TimePosition::fromSeconds (0.5), false, true);
            sourceClip->setLength (te::TimeDuration::fromSeconds (0.6), false);

            auto& job = session->clipAnalysis().separation;
            job.source = folder.getChildFile ("Mix.wav");
            job.stems = stemNames.size();
            job.clipId = sourceClip->itemID.toString();
            // The copy must be taken after the move and the cut, because it is independent of the
            // clip: later edits to the clip do not reach it, and it outlives the clip's deletion.
            job.clipState = sourceClip->state.createCopy();
            writeStems (stemNames);
        }

        // Pairs names with frequencies in order. Names left over once the frequencies run out get
        // 220 Hz, so tests that do not compare sound can leave the list out.
        void writeStems (const juce::StringArray& stemNames, std::initializer_list<double> frequencies = {})
        {
            ASSERT_TRUE (folder.getChildFile ("stems").createDirectory());
            auto frequency = frequencies.begin();

            for (const auto& name : stemNames)
            {
                // The iterator is compared with the end before it is read, so an empty or short
                // list is never read past its last value.
                const double f = frequency != frequencies.end() ? *frequency++ : 220.0;
                ASSERT_TRUE (qtest::audio::write (folder.getChildFile ("stems/" + name + ".wav"), stemTone (f), stemRate, 32));
            }
        }

        int audioTracks() const     { return te::getAudioTracks (edit()).size(); }

        /** The landing's line in the feed. */
        juce::String said() const
        {
            // The text "stem track" matches both "1 stem track added" and "2 stem tracks added".
            // The result is empty until such a line appears, which is why tests poll this to learn
            // that the landing is done.
            for (const auto& e : host.feedEvents)
                if (e.toString().contains ("stem track"))
                    return e.toString();

            return {};
        }

        // Gives null both for a missing track and for a track without clips, so callers assert on
        // the result before using it.
        te::Clip* firstClipOf (const juce::String& name)
        {
            auto* t = session->tracks().trackByExactName (name);
            return t != nullptr && ! t->getClips().isEmpty() ? t->getClips().getFirst() : nullptr;
        }

        // Renders the edit's first 2 s, the full length of the mix. The file goes into the home
        // folder under the given name, so each render in a test needs a name of its own.
        juce::AudioBuffer<float> heard (const char* name)
        {
            return qtest::renderedAudio (edit(), nullptr, 0.0, 2.0, home().getChildFile (juce::String (name) + ".wav"), stemRate);
        }
    };
}

using namespace core_separation_tests;

class CoreSeparation : public SeparationTest {};

TEST_F (CoreSeparation, TheStemsLandMutingTheSourceAndTogetherSoundAsTheSourceDid)
{
    // The scripted reply only names the stem files. They must already exist in the project folder
    // when it arrives, hence the writeStems call before the split is asked for.
    ASSERT_TRUE (scriptFile.replaceWithText (R"({"methods": {"separate_track": {"end": {"ok": true, "stems": [
        {"wav": "stems/vocals.wav"}, {"wav": "stems/other.wav"}]}}}})"));
    writeStems ({ "vocals", "other" }, { 220.0, 330.0 });
    // Must be rendered before the split, as the landing mutes the source and adds tracks.
    const auto before = heard ("before");
    // Guards the later comparison, since two silent renders would also be equal. Each tone has an
    // RMS of 0.25 / 1.414, about 0.177, and the two together about 0.25, well over the limit of
    // 0.1.
    ASSERT_GT (qtest::audio::rms (before), 0.1f);

    // The command answers at once with only "ok". The stems arrive later through the message loop,
    // so everything about the landing is checked after the wait below.
    EXPECT_EQ (juce::JSON::toString (ok ("track.separate", R"({"track": "Mix", "stems": 2})"), true), R"({"ok": true})");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return said().isNotEmpty(); }, 20000)) << host.statusText();

    const auto sent = qtest::standInRequestsOf (recordFile, "separate_track");
    // Fatal, because the checks below read the first request. It also shows that one command sends
    // one request.
    ASSERT_EQ (sent.size(), 1);
    EXPECT_EQ (sent[0]["params"]["path"].toString(), folder.getChildFile ("Mix.wav").getFullPathName());
    EXPECT_EQ ((int) sent[0]["params"]["stems"], 2);
    EXPECT_TRUE (host.saw (utf8s ("splitting into stems\xe2\x80\xa6")));
    EXPECT_EQ (said(), utf8s ("2 stem tracks added \xe2\x80\x94 Mix is muted so it does not play under them (M unmutes it to compare)"));
    // Mix plus the two stem tracks.
    EXPECT_EQ (audioTracks(), 3);
    EXPECT_TRUE (trackNamed ("Mix")->isMuted (false));
    EXPECT_GT (host.trackRebuilds, 0);

    // Each stem lands as a dropped file lands: registered with the brain, as in the window.
    for (const auto* stem : { "vocals", "other" })
        EXPECT_EQ (session->brainLink().registeredStems.count (stem), 1u) << stem;

    // Heard: the stems in place of the muted source, the same sound.
    const auto after = heard ("after");
    EXPECT_GT (qtest::audio::rms (after), 0.1f);
    // If the source still sounded under the stems, the difference would be about as large as the
    // mix itself, with peaks near 0.5, far beyond this tolerance.
    EXPECT_LT (qtest::audio::largestDifference (before, after), 1.0e-3f);

    // With the stems muted as well, nothing plays: the stems were all that sounded.
    trackNamed ("vocals")->setMute (true);
    // Mix is muted by the landing and both stems are muted here, so any sound left would come from
    // a track nobody accounted for.
    trackNamed ("other")->setMute (true);
    EXPECT_LT (qtest::audio::peak (heard ("silent")), 1.0e-4f);
}

TEST_F (CoreSeparation, FourStemsLandShapedLikeTheSourceAndTheSourceClipStays)
{
    ASSERT_TRUE (scriptFile.replaceWithText (R"({"methods": {"separate_track": {"end": {"ok": true, "stems": [
        {"wav": "stems/vocals.wav"}, {"wav": "stems/drums.wav"}, {"wav": "stems/bass.wav"}, {"wav": "stems/other.wav"}]}}}})"));
    // The moved and shortened clip makes the shape checks below meaningful: an unshaped stem would
    // sit at 0 s and last 2 s.
    splitInputs ({ "vocals", "drums", "bass", "other" });

    // No stem count is given here, and the request checked below carries 4.
    ok ("track.separate", R"({"track": "Mix"})");
    // Waits for both signs of a finished landing: Mix plus four stems makes five tracks, and the
    // feed line has been written.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return audioTracks() == 5 && said().isNotEmpty(); }, 20000)) << audioTracks();
    EXPECT_EQ ((int) qtest::standInRequestsOf (recordFile, "separate_track")[0]["params"]["stems"], 4);
    EXPECT_TRUE (trackNamed ("Mix")->isMuted (false));
    EXPECT_FALSE (session->clipAnalysis().separation.clipState.isValid()) << "the landing lets go of the copied state";

    for (auto* name : { "vocals", "drums", "bass", "other" })
    {
        auto* clip = firstClipOf (name);
        ASSERT_NE (clip, nullptr) << name;
        EXPECT_NEAR (clip->getEditTimeRange().getStart().inSeconds(), 0.5, 1.0e-9) << name;
        EXPECT_NEAR (clip->getEditTimeRange().getLength().inSeconds(), 0.6, 1.0e-9) << name;
        // A stem clip shaped from the source must still get an ID of its own. With a shared ID,
        // finding the source clip by its ID would be ambiguous.
        EXPECT_NE (clip->itemID, sourceClip->itemID) << name;
        EXPECT_TRUE (clip->state["source"].toString().contains (name)) << "it plays the stem file";
        EXPECT_EQ (edit().findClipForID (sourceClip->itemID), sourceClip) << "the source clip stays";
    }
}

TEST_F (CoreSeparation, TheRefusalsOfAStemSplit)
{
    // The master and a bus are turned away with one message, while a name that matches no track
    // gets another, so the two cases stay distinguishable.
    EXPECT_EQ (refused ("track.separate", R"({"track": "master"})"), "stem split needs a regular audio track");
    EXPECT_EQ (refused ("track.separate", R"({"track": "bus:Drums"})"), "stem split needs a regular audio track");
    EXPECT_EQ (refused ("track.separate", R"({"track": "Nobody"})"), "no such track: Nobody");
    // Gives the edit a second track that is a regular audio track but holds no clip, which reaches
    // the last of the refusals.
    edit().ensureNumberOfAudioTracks (2);
    te::getAudioTracks (edit())[1]->setName ("Empty");
    EXPECT_EQ (refused ("track.separate", R"({"track": "Empty"})"), "track has no audio clip to split");

    // A track the command names none of is the focused one.
    session->selection().focused = "Empty";
    EXPECT_EQ (refused ("track.separate"), "track has no audio clip to split");
    // None of the refused commands may leave a run behind, as that would block the next split as
    // busy.
    EXPECT_FALSE (session->errands().isRunning());
}

TEST_F (CoreSeparation, ASecondSplitWhileOneRunsIsRefusedAndLeavesTheFirstsSource)
{
    const auto hold = home().getChildFile ("release");
    ASSERT_TRUE (scriptFile.replaceWithText (R"({"methods": {"separate_track": {"hold_until_file": ")" + hold.getFullPathName()
                                             + R"(", "end": {"ok": true, "stems": [{"wav": "stems/vocals.wav"}]}}}})"));
    writeStems ({ "vocals" });
    edit().ensureNumberOfAudioTracks (2);
    auto* other = te::getAudioTracks (edit())[1];
    other->setName ("Other");
    other->insertWaveClip ("Other", folder.getChildFile ("stems/vocals.wav"), { { {}, te::TimePosition::fromSeconds (1.0) }, {} },
                           te::DeleteExistingClips::no);

    ok ("track.separate", R"({"track": "Mix"})");
    ASSERT_TRUE (session->errands().isRunning());
    // A copy of the ID, taken before the second command, so that a change made by that command
    // would show.
    const auto firstClip = session->clipAnalysis().separation.clipId;

    // Other has a clip and would be accepted on its own, so the running split is the only reason
    // for this refusal.
    EXPECT_EQ (refused ("track.separate", R"({"track": "Other"})"), utf8s ("busy \xe2\x80\x94 another run is in progress"));
    EXPECT_EQ (session->clipAnalysis().separation.clipId, firstClip) << "the running split keeps its source clip";

    // Creating the file releases the held reply, and the first split then lands.
    ASSERT_TRUE (hold.replaceWithText ("go"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return said().isNotEmpty(); }, 20000)) << host.statusText();
    EXPECT_TRUE (said().startsWith (utf8s ("1 stem track added \xe2\x80\x94 Mix is muted"))) << said();
    // The landing mutes the track of the first split. Had the refused command replaced the stored
    // source, Other would be muted instead.
    EXPECT_FALSE (other->isMuted (false));
}

TEST_F (CoreSeparation, StemPathsOutsideTheProjectAreNotLanded)
{
    splitInputs ({ "vocals" });
    const auto outside = home().getChildFile ("outside.wav");
    // The outside file really exists, so its absolute path cannot be turned away merely for being
    // missing.
    ASSERT_TRUE (qtest::audio::write (outside, stemTone (220.0), stemRate, 32));
    const int before = audioTracks();

    // Of the six paths, the first is absolute, the second climbs out directly and the third enters
    // stems and then climbs two levels. The fourth names no existing file and the fifth is empty.
    // Only the last is an existing file inside the project, and the bad ones before it must not
    // stop it from landing.
    dawcore::separation::landSplitStems (*session, stemsOf ({ outside.getFullPathName(), "../outside.wav", "stems/../../outside.wav",
                                                              "stems/missing.wav", "", "stems/vocals.wav" }));
    EXPECT_EQ (audioTracks(), before + 1) << "only the stem inside the project folder lands";
    EXPECT_TRUE (said().startsWith (utf8s ("1 stem track added \xe2\x80\x94 Mix is muted"))) << said();
    EXPECT_EQ (session->tracks().trackByExactName ("outside"), nullptr);
}

TEST_F (CoreSeparation, ADeletedSourceShapesTheStemsAfterTheCopyAndMutesNothing)
{
    splitInputs ({ "vocals", "drums" });

    // The copy carries takes and comps; the stems must not.
    auto& copy = session->clipAnalysis().separation.clipState;
    copy.appendChild (juce::ValueTree ("TAKES"), nullptr);
    copy.appendChild (juce::ValueTree ("COMPS"), nullptr);
    // With the clip gone, its ID no longer finds anything, and the copied state is the only source
    // left for the stems' start and length.
    sourceClip->removeFromParent();
    sourceClip = nullptr;

    dawcore::separation::landSplitStems (*session, stemsOf ({ "stems/vocals.wav", "stems/drums.wav" }));
    // An exact match, so it also proves that the line says nothing about muting.
    EXPECT_EQ (said(), "2 stem tracks added");
    EXPECT_FALSE (trackNamed ("Mix")->isMuted (false));

    for (auto* name : { "vocals", "drums" })
    {
        auto* clip = firstClipOf (name);
        ASSERT_NE (clip, nullptr) << name;
        EXPECT_NEAR (clip->getEditTimeRange().getStart().inSeconds(), 0.5, 1.0e-9) << name;
        EXPECT_FALSE (clip->state.getChildWithName ("TAKES").isValid()) << name;
        EXPECT_FALSE (clip->state.getChildWithName ("COMPS").isValid()) << name;
    }
}

TEST_F (CoreSeparation, AnAlreadyMutedSourceIsLeftAlone)
{
    splitInputs ({ "vocals" });
    // Muted before the landing, so the feed must not claim the muting as its own: the expected
    // line ends after "added".
    trackNamed ("Mix")->setMute (true);

    dawcore::separation::landSplitStems (*session, stemsOf ({ "stems/vocals.wav" }));
    EXPECT_EQ (said(), "1 stem track added");
    EXPECT_TRUE (trackNamed ("Mix")->isMuted (false));
}
