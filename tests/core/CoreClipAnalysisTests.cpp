// The brain's analyses of an audio clip on a headless session against the stand-in brain:
// Match Key pitches the clip, Tune Notes pitches its off notes, Extract Groove fills the
// groove pool; the commands queue behind a running errand and the next job starts once it
// ends, and what lands is heard in the rendered edit.

#include "daw/core/brain/ClipAnalysis.h"
#include "daw/session/DawEngineBehaviour.h"
#include "engine/model/PropertyStorage.h"
#include "engine/model/UIBehaviour.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/tempo/PitchSequence.h"
#include "tests/support/AudioGen.h"
#include "tests/support/RenderedAudio.h"
#include "tests/support/StandInSessionFixture.h"

namespace core_clip_analysis_tests
{
    namespace te = tracktion::engine;

    constexpr double analysisRate = 44100.0;

    /** The frequency of a steady tone over `from`..`to` seconds of the first channel, from its
        upward zero crossings. */
    double toneFrequency (const juce::AudioBuffer<float>& audio, double from, double to)
    {
        const int a = (int) (from * analysisRate), b = std::min ((int) (to * analysisRate), audio.getNumSamples());
        int first = -1, last = -1, crossings = 0;

        for (int i = a + 1; i < b; ++i)
            if (audio.getSample (0, i - 1) < 0.0f && audio.getSample (0, i) >= 0.0f)
            {
                if (first < 0)
                    first = i;

                last = i;
                ++crossings;
            }

        return crossings > 1 ? (crossings - 1) * analysisRate / (double) (last - first) : 0.0;
    }

    /** A session on the program's engine behaviour with the stand-in brain as its brain, and
        the track "Vox" holding one clip of a 220 Hz tone ("Vocal.wav") from 1 s to 3 s, played
        from 0.25 s into its file. */
    class ClipAnalysisTest : public qtest::StandInSessionTest
    {
    protected:
        juce::File wav;
        te::WaveAudioClip* clip = nullptr;

        std::unique_ptr<te::Engine> makeEngine() override
        {
            return std::make_unique<te::Engine> (std::make_unique<te::PropertyStorage> ("QuorvelTests"),
                                                 std::make_unique<te::UIBehaviour>(),
                                                 std::make_unique<dawsession::DawEngineBehaviour>());
        }

        void SetUp() override
        {
            qtest::StandInSessionTest::SetUp();

            wav = home().getChildFile ("Vocal.wav");
            ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 4.0, analysisRate, 1), analysisRate, 16));
            setTrackCount (1);
            trackNamed ("Audio 1")->setName ("Vox");
            const te::ClipPosition where { { te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (3.0) },
                                           te::TimeDuration::fromSeconds (0.25) };
            clip = trackNamed ("Vox")->insertWaveClip ("Vocal", wav, where, te::DeleteExistingClips::no).get();
            ASSERT_NE (clip, nullptr);
        }

        /** No errand runs and no analysis waits (20 s at most). */
        bool allDone()
        {
            return qtest::pumpUntil ([this]
            {
                return ! session->errands().isRunning() && session->clipAnalysis().nextErrand().isEmpty();
            }, 20000);
        }

        /** A status line containing the text was shown (20 s at most). */
        bool said (const juce::String& text)    { return qtest::pumpUntil ([&] { return host.saw (text); }, 20000); }

        /** The params of the `index`-th request of the method the stand-in received. */
        juce::var sentParams (const juce::String& method, int index = 0)
        {
            const auto found = qtest::standInRequestsOf (recordFile, method, index + 1);
            return index < found.size() ? found[index]["params"] : juce::var();
        }

        /** The feed lines shown so far, joined with " | ". */
        juce::String feedText() const
        {
            juce::StringArray lines;

            for (const auto& e : host.feedEvents)
                lines.add (e.toString());

            return lines.joinIntoString (" | ");
        }

        /** "Vox" from 0 s to 3.5 s as heard. */
        juce::AudioBuffer<float> heard (const char* name)
        {
            return qtest::renderedAudio (edit(), trackNamed ("Vox"), 0.0, 3.5, home().getChildFile (juce::String (name) + ".wav"),
                                         analysisRate);
        }

        /** Keeps the errand thread busy with a Match Key the brain holds until release(). */
        juce::File holdBrain()
        {
            auto hold = home().getChildFile ("release");
            useScript (R"({"methods": {"match_clip_key": {"hold_until_file": ")" + hold.getFullPathName()
                       + R"(", "result": {"ok": false, "reason": "held key"}},
                           "extract_clip_groove": {"result": {"ok": false, "reason": "no groove here"}},
                           "tune_clip_notes": {"result": {"ok": false, "reason": "no notes here"}}}})");
            EXPECT_TRUE ((bool) ok ("clip.match_key", R"({"track": "Vox", "clip": 0})")["ok"]);
            // Held once the brain has the request: the errand took its job then.
            EXPECT_EQ (qtest::standInRequestsOf (recordFile, "match_clip_key").size(), 1);
            EXPECT_TRUE (session->errands().isRunning());
            return hold;
        }
    };
}

using namespace core_clip_analysis_tests;

class CoreClipAnalysis : public ClipAnalysisTest {};

TEST_F (CoreClipAnalysis, MatchKeyPitchesTheClipToTheSongsKeyAsItsOwnStepAndItSoundsHigher)
{
    useScript (R"({"methods": {"match_clip_key": {"result": {"ok": true, "semitones": 3, "reason": "A minor to C minor"}}}})");
    edit().pitchSequence.getPitch (0)->setPitch (0);
    edit().pitchSequence.getPitch (0)->setScaleID (te::Scale::minor);
    const auto before = heard ("before");

    EXPECT_EQ (juce::JSON::toString (ok ("clip.match_key", R"({"track": "Vox", "clip": 0})"), true), R"({"ok": true})");
    ASSERT_TRUE (said ("Match Key: A minor to C minor")) << host.statusText();
    ASSERT_TRUE (allDone());

    const auto sent = sentParams ("match_clip_key");
    EXPECT_EQ (sent["path"].toString(), wav.getFullPathName());
    EXPECT_EQ (sent["target_tonic"].toString(), "C");
    EXPECT_EQ (sent["target_mode"].toString(), "min");
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("detecting key\xe2\x80\xa6")));
    EXPECT_TRUE (feedText().contains (juce::String::fromUTF8 ("\xc2\xb7 Match Key: A minor to C minor"))) << feedText();
    EXPECT_FLOAT_EQ (clip->getPitchChange(), 3.0f);
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "clip pitch");
    EXPECT_TRUE (session->owedSnapshot().fresh.load());

    // Heard: the tone three semitones up, where before it was the file's 220 Hz.
    EXPECT_NEAR (toneFrequency (before, 1.5, 2.5), 220.0, 2.0);
    EXPECT_NEAR (toneFrequency (heard ("after"), 1.5, 2.5), 220.0 * std::pow (2.0, 3.0 / 12.0), 3.0);
}

TEST_F (CoreClipAnalysis, MatchKeyLeavesAClipThatChangedOrHasNoKeyAsItIs)
{
    // No confident key: the brain's reason is said and the clip keeps its pitch.
    useScript (R"({"methods": {"match_clip_key": {"result": {"ok": false, "reason": "no confident key in this sample"}}}})");
    ok ("clip.match_key", R"({"track": "Vox", "clip": 0})");
    ASSERT_TRUE (said ("no confident key in this sample"));
    ASSERT_TRUE (allDone());
    EXPECT_FLOAT_EQ (clip->getPitchChange(), 0.0f);

    // The answer for a clip that plays another file by then lands nowhere.
    dawcore::MatchKeyJob job { (juce::int64) clip->itemID.getRawID(), wav.getFullPathName() + ".old", {}, {} };
    auto* reply = new juce::DynamicObject();
    reply->setProperty ("ok", true);
    reply->setProperty ("semitones", 2);
    dawcore::clipanalysis::takeKeyMatch (*session, juce::var (reply), job);
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("Match Key cancelled \xe2\x80\x94 the clip changed while it was analysing")));
    EXPECT_FLOAT_EQ (clip->getPitchChange(), 0.0f);

    // On an untouched song (C major, one key) no target key is sent.
    EXPECT_TRUE (sentParams ("match_clip_key")["target_tonic"].isVoid());
}

TEST_F (CoreClipAnalysis, TheAnalysesQueueBehindARunningErrandAndRunInTurnOnceItEnds)
{
    const auto hold = holdBrain();

    const auto reply = ok ("clip.match_key", R"({"track": "Vox", "clip": 0})");
    EXPECT_TRUE ((bool) reply["queued"]);
    EXPECT_EQ (reply["note"].toString(),
               "queued: the key detection needs the brain, which is busy until this turn ends - it runs then. The clip's pitch "
               "in the next edit snapshot is the result; when no key is found the clip is left as it is and the feed says so. "
               "Do not act on the clip's key in this turn");
    EXPECT_TRUE (host.saw ("Match Key queued after this pass"));
    {
        // On an untouched song (C major, one key) the job carries no target key.
        auto& jobs = session->clipAnalysis();
        const juce::ScopedLock sl (jobs.matchKeyLock);
        ASSERT_EQ (jobs.matchKeyJobs.size(), 1u);
        EXPECT_EQ (jobs.matchKeyJobs.front().sourcePath, wav.getFullPathName());
        EXPECT_TRUE (jobs.matchKeyJobs.front().targetTonic.isEmpty());
    }

    const auto tune = ok ("clip.pitch_correct", R"({"track": "Vox", "clip": 0, "strength": 3, "min_cents": 2})");
    EXPECT_TRUE (tune["note"].toString().endsWith ("Nothing has been tuned yet: do not report it as done"));
    EXPECT_TRUE (host.saw ("Tune Notes queued after this pass"));
    {
        auto& jobs = session->clipAnalysis();
        const juce::ScopedLock sl (jobs.tuneLock);
        ASSERT_EQ (jobs.pitchCorrectJobs.size(), 1u);
        const auto& job = jobs.pitchCorrectJobs.front();
        EXPECT_DOUBLE_EQ (job.strength, 1.0);
        EXPECT_DOUBLE_EQ (job.minCents, 5.0);
        EXPECT_DOUBLE_EQ (job.sourceOffsetS, 0.25);
        EXPECT_DOUBLE_EQ (job.lengthS, 2.0);
        EXPECT_EQ (job.trackId, "Vox");
    }

    ok ("clip.pitch_correct", R"({"track": "Vox", "clip": 0})");
    {
        auto& jobs = session->clipAnalysis();
        const juce::ScopedLock sl (jobs.tuneLock);
        ASSERT_EQ (jobs.pitchCorrectJobs.size(), 2u);
        EXPECT_DOUBLE_EQ (jobs.pitchCorrectJobs.back().strength, 1.0);
        EXPECT_DOUBLE_EQ (jobs.pitchCorrectJobs.back().minCents, 15.0);
    }

    const auto groove = ok ("clip.extract_groove", R"({"track": "Vox", "clip": 0, "name": "Vox feel"})");
    EXPECT_TRUE (groove["note"].toString().endsWith ("Do not apply \"Vox feel\" in this turn: it does not exist yet"));
    {
        auto& jobs = session->clipAnalysis();
        const juce::ScopedLock sl (jobs.grooveLock);
        ASSERT_EQ (jobs.extractGrooveJobs.size(), 1u);
        const auto& job = jobs.extractGrooveJobs.front();
        EXPECT_EQ (job.templateName, "Vox feel");
        EXPECT_FALSE (job.apply);
        EXPECT_DOUBLE_EQ (job.bpm, 0.0);            // the song's tempo not sure: the brain counts the clip's beats
        EXPECT_DOUBLE_EQ (job.sourceOffsetS, 0.25);
        EXPECT_DOUBLE_EQ (job.lengthS, 2.0);
        EXPECT_DOUBLE_EQ (job.beatOffsetS, 0.0);    // 1 s is beat 2 at 120
    }

    // Once the song's tempo is the user's own, it frames the groove.
    session->mixResults().userTempo = true;
    ok ("clip.extract_groove", R"({"track": "Vox", "clip": 0, "name": "Vox feel 2"})");
    {
        auto& jobs = session->clipAnalysis();
        const juce::ScopedLock sl (jobs.grooveLock);
        ASSERT_EQ (jobs.extractGrooveJobs.size(), 2u);
        EXPECT_DOUBLE_EQ (jobs.extractGrooveJobs.back().bpm, 120.0);
    }

    // Released, the held errand ends and the waiting jobs run one after another on their own.
    ASSERT_TRUE (hold.replaceWithText ("go"));
    ASSERT_TRUE (allDone());
    EXPECT_EQ (qtest::standInRequestsOf (recordFile, "match_clip_key", 2).size(), 2);
    EXPECT_EQ (qtest::standInRequestsOf (recordFile, "extract_clip_groove", 2).size(), 2);
    EXPECT_EQ ((double) sentParams ("extract_clip_groove", 1)["bpm"], 120.0);
    EXPECT_EQ (qtest::standInRequestsOf (recordFile, "tune_clip_notes", 2).size(), 2);
    EXPECT_EQ ((double) sentParams ("tune_clip_notes")["min_cents"], 5.0);
    EXPECT_EQ ((double) sentParams ("tune_clip_notes", 1)["min_cents"], 15.0);
    EXPECT_EQ ((double) sentParams ("tune_clip_notes")["source_offset_s"], 0.25);
}

TEST_F (CoreClipAnalysis, TuneNotesPitchesTheOffNoteOntoItsPitchAsTheStepTuneNotes)
{
    // "Lead" plays a part whose second note (the clip's second second) is 50 cents sharp of
    // 440 Hz; the brain names it.
    const auto sharp = 440.0 * std::pow (2.0, 50.0 / 1200.0);
    const auto sung = home().getChildFile ("Sung.wav");
    ASSERT_TRUE (qtest::audio::write (sung, qtest::audio::joined ({ qtest::audio::sine (440.0, 0.5f, 1.25, analysisRate, 1),
                                                                    qtest::audio::sine (sharp, 0.5f, 1.0, analysisRate, 1),
                                                                    qtest::audio::sine (440.0, 0.5f, 1.75, analysisRate, 1) }),
                                      analysisRate, 16));
    edit().ensureNumberOfAudioTracks (2);
    auto* lead = te::getAudioTracks (edit())[1];
    lead->setName ("Lead");
    const te::ClipPosition where { { te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (3.0) },
                                   te::TimeDuration::fromSeconds (0.25) };
    ASSERT_NE (lead->insertWaveClip ("Sung", sung, where, te::DeleteExistingClips::no), nullptr);
    useScript (R"({"methods": {"tune_clip_notes": {"result": {"ok": true, "notes_found": 3,
                   "notes": [{"start_s": 1.0, "end_s": 2.0, "cents_off": 50}]}}}})");

    auto leadHeard = [&] (const char* name)
    {
        return qtest::renderedAudio (edit(), lead, 0.0, 3.5, home().getChildFile (juce::String (name) + ".wav"), analysisRate);
    };
    ASSERT_NEAR (toneFrequency (leadHeard ("before"), 2.3, 2.7), sharp, 3.0);

    ok ("clip.pitch_correct", R"({"track": "Lead", "clip": 0})");
    ASSERT_TRUE (said ("tuned 1 of 3 notes (worst 50 cents)")) << host.statusText();
    ASSERT_TRUE (allDone());
    EXPECT_EQ ((double) sentParams ("tune_clip_notes")["source_offset_s"], 0.25);
    EXPECT_EQ ((double) sentParams ("tune_clip_notes")["min_cents"], 15.0);
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "tune notes");
    EXPECT_GT (host.clipRefreshes, 0);
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("listening for off notes\xe2\x80\xa6")));

    // Heard: the off note at 440 Hz now, the note before it as it was.
    const auto after = leadHeard ("after");
    EXPECT_NEAR (toneFrequency (after, 2.3, 2.7), 440.0, 3.0);
    EXPECT_NEAR (toneFrequency (after, 1.2, 1.8), 440.0, 3.0);

    // Undone, the off note sounds sharp again.
    edit().getUndoManager().undo();
    EXPECT_NEAR (toneFrequency (leadHeard ("undone"), 2.3, 2.7), sharp, 3.0);
}

TEST_F (CoreClipAnalysis, ExtractGrooveFillsThePoolAndSaysWhyAnUnwarpedClipTakesNoGroove)
{
    useScript (R"({"methods": {"extract_clip_groove": {"results": [{"ok": true, "notes_per_beat": 2, "bpm": 96,
                   "tempo_from": "clip", "latenesses": [0, 0.4, 0, 0.4]}, {"ok": false}]}}})");

    ok ("clip.extract_groove", R"({"track": "Vox", "clip": 0, "name": "Vox feel", "apply": true})");
    ASSERT_TRUE (said ("extracted \"Vox feel\" at 96.0 BPM (the clip's own beats: the song's tempo is not sure yet)"))
        << host.statusText();
    ASSERT_TRUE (allDone());
    EXPECT_TRUE (host.saw ("but it could not be applied: turn Warp on for this clip first")) << host.statusText();
    EXPECT_TRUE (session->owedSnapshot().fresh.load());

    const auto list = run ("groove.list");
    bool listed = false;

    if (auto* rows = list["grooves"].getArray())
        for (auto& row : *rows)
            listed = listed || (row["name"].toString() == "Vox feel" && (int) row["notes_per_beat"] == 2);

    EXPECT_TRUE (listed) << juce::JSON::toString (list, true);

    // A groove the brain found none of is said, and nothing is added.
    ok ("clip.extract_groove", R"({"track": "Vox", "clip": 0, "name": "Nothing"})");
    ASSERT_TRUE (said ("no groove to extract from that clip"));
    ASSERT_TRUE (allDone());
}

TEST_F (CoreClipAnalysis, AnAnalysisTheBrainCannotAnswerSaysSoAndLeavesTheQueue)
{
    useScript (R"({"methods": {"tune_clip_notes": {"error": "the analysis failed", "retryable": false}}})");
    ok ("clip.pitch_correct", R"({"track": "Vox", "clip": 0})");
    ASSERT_TRUE (said ("tune notes failed: ")) << host.statusText();
    ASSERT_TRUE (allDone());
    EXPECT_TRUE (session->clipAnalysis().nextErrand().isEmpty());

    // The refusals read the edit before anything queues.
    EXPECT_EQ (refused ("clip.match_key", R"({"track": "Vox", "clip": 3})"), "no audio clip 3 on Vox");
    EXPECT_EQ (refused ("clip.match_key", R"({"track": "Vox", "scene": 2})"), "no audio clip in that slot");
    EXPECT_EQ (refused ("clip.match_key", R"({"track": "Nobody", "clip": 0})"), "no track Nobody");
    EXPECT_TRUE (session->clipAnalysis().nextErrand().isEmpty());
}

//==============================================================================
// The errands run on their own with a job put on the queue, as the session window's timer
// starts them.

class CoreClipAnalysisErrands : public ClipAnalysisTest
{
protected:
    juce::int64 voxClipId() const       { return (juce::int64) clip->itemID.getRawID(); }
    juce::String voxPath() const        { return clip->getOriginalFile().getFullPathName(); }

    /** Starts the errand and waits until nothing runs or waits. */
    void runOnly (const juce::String& errand)
    {
        ASSERT_TRUE (session->startErrand (errand));
        ASSERT_TRUE (allDone());
    }

    /** The last status line shown, once a line containing `text` was (20 s at most). */
    juce::String lastStatusAfter (const juce::String& text)
    {
        said (text);
        const juce::ScopedLock sl (host.lock);
        return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1];
    }

    juce::var lastSent (const juce::String& method, int count)
    {
        const auto found = qtest::standInRequestsOf (recordFile, method, count);
        return found.isEmpty() ? juce::var() : found.getLast()["params"];
    }
};

TEST_F (CoreClipAnalysisErrands, MatchKeySendsOnlyThePathWithoutATargetAndLandsOnlyOnTheSameClip)
{
    useScript (R"({"methods": {"match_clip_key": {"result": {"ok": true, "semitones": 2, "reason": "C to D"}}}})");

    // The clip now plays another file than the one measured.
    session->clipAnalysis().matchKeyJobs.push_back ({ voxClipId(), voxPath() + ".old", {}, {} });
    runOnly ("match_clip_key");
    EXPECT_EQ (juce::JSON::toString (lastSent ("match_clip_key", 1), true), "{\"path\": " + juce::JSON::toString (voxPath() + ".old") + "}");
    const auto cancelled = juce::String::fromUTF8 ("Match Key cancelled \xe2\x80\x94 the clip changed while it was analysing");
    EXPECT_EQ (lastStatusAfter (cancelled), cancelled);
    EXPECT_FLOAT_EQ (clip->getPitchChange(), 0.0f);

    session->clipAnalysis().matchKeyJobs.push_back ({ voxClipId(), voxPath(), "D", "minor" });
    runOnly ("match_clip_key");
    const auto sent = lastSent ("match_clip_key", 2);
    EXPECT_EQ (sent["target_tonic"].toString(), "D");
    EXPECT_EQ (sent["target_mode"].toString(), "minor");
    EXPECT_TRUE (session->clipAnalysis().matchKeyJobs.empty());
    EXPECT_EQ (lastStatusAfter ("Match Key: C to D"), "Match Key: C to D");
    EXPECT_FLOAT_EQ (clip->getPitchChange(), 2.0f);
}

TEST_F (CoreClipAnalysisErrands, AnalysesThatFindNothingSaySo)
{
    useScript (R"({"methods": {"match_clip_key": {"result": {"ok": false}}, "tune_clip_notes": {"result": {"ok": false}},
                                "extract_clip_groove": {"result": {"ok": false}}}})");
    auto& jobs = session->clipAnalysis();

    jobs.matchKeyJobs.push_back ({ voxClipId(), voxPath(), {}, {} });
    runOnly ("match_clip_key");
    EXPECT_EQ (lastStatusAfter ("no confident key"), "no confident key in this sample");

    dawcore::PitchCorrectJob tune;
    tune.clipId = voxClipId();
    tune.trackId = "Vox";
    tune.sourcePath = voxPath();
    tune.lengthS = 0;
    jobs.pitchCorrectJobs.push_back (tune);
    runOnly ("tune_clip_notes");
    EXPECT_EQ (lastStatusAfter ("no notes to correct"), "no notes to correct on that clip");
    EXPECT_FALSE (lastSent ("tune_clip_notes", 1).hasProperty ("length_s")) << "length 0 sends none";

    dawcore::ExtractGrooveJob groove;
    groove.clipId = voxClipId();
    groove.sourcePath = voxPath();
    jobs.extractGrooveJobs.push_back (groove);
    runOnly ("extract_clip_groove");
    EXPECT_EQ (lastStatusAfter ("no groove to extract"), "no groove to extract from that clip");
    const auto sent = lastSent ("extract_clip_groove", 1);
    EXPECT_FALSE (sent.hasProperty ("length_s"));
    EXPECT_FALSE (sent.hasProperty ("bpm"));
}

TEST_F (CoreClipAnalysisErrands, TuneNotesReportsTheWorstNoteWithItsSign)
{
    useScript (R"({"methods": {"tune_clip_notes": {"result": {"ok": true, "notes_found": 3, "notes": [
        {"start_s": 0.0, "end_s": 0.2, "cents_off": 12}, {"start_s": 0.3, "end_s": 0.5, "cents_off": -30},
        {"start_s": 0.6, "end_s": 0.8, "cents_off": 30}]}}}})");

    dawcore::PitchCorrectJob tune;
    tune.clipId = voxClipId();
    tune.trackId = "Vox";
    tune.sourcePath = voxPath();
    tune.lengthS = 1.0;
    session->clipAnalysis().pitchCorrectJobs.push_back (tune);
    runOnly ("tune_clip_notes");

    EXPECT_DOUBLE_EQ ((double) lastSent ("tune_clip_notes", 1)["length_s"], 1.0);
    const auto line = lastStatusAfter ("tuned ");
    EXPECT_TRUE (line.startsWith ("tuned ")) << line;
    EXPECT_TRUE (line.endsWith (juce::String::fromUTF8 (" of 3 notes (worst -30 cents) \xc2\xb7 Ctrl+Z to undo"))) << line;
}
