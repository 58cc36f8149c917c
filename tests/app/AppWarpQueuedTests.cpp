// The three analyses the brain does for clips: the commands queue their job and answer at
// once, queued behind a running errand or started at once, with the stand-in brain.
#include "tests/app/AppStandInBrainFixture.h"

#include "daw/commands/catalogue/CommandCatalogue.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/tempo/PitchSequence.h"
#include "tests/support/AudioGen.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StatusLines.h"

namespace te = tracktion::engine;

class AppWarpQueued : public AppStandInBrainTest
{
protected:
    juce::File wav;

    void SetUp() override
    {
        AppStandInBrainTest::SetUp();
        scriptPath->set ({});      // no scripted turn: the stand-in answers every request plainly
        wav = home().getChildFile ("Vocal.wav");
        ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 2.0, 22050.0, 1), 22050.0, 16));
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        qtest::pumpFor (30);
        w->getEdit()->ensureNumberOfAudioTracks (1);
        te::getAudioTracks (*w->getEdit())[0]->setName ("Vox");
        // The clip covers 1 s to 3 s and starts 0.25 s into the file, which gives the jobs below
        // their offset of 0.25 and length of 2.0. The file is itself 2 s long, so that length is
        // the clip's own and not the 1.75 s of audio left after the offset.
        const te::ClipPosition where { { te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (3.0) },
                                       te::TimeDuration::fromSeconds (0.25) };
        te::getAudioTracks (*w->getEdit())[0]->insertWaveClip ("Vocal", wav, where, te::DeleteExistingClips::no);
    }

    // The arguments are JSON text. Text that does not parse becomes a void var, so a typo here
    // shows up as a command without arguments.
    juce::var run (const char* key, const juce::String& args)
    {
        return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
    }

    // Messages are pumped during the wait, so work posted to the message thread still runs. False
    // means the thread was still running after 20 seconds.
    bool finish()   { return qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 20000); }

    /** Keeps the errand thread busy until release(). */
    void park()     { ASSERT_TRUE (w->startAction ("console_park")); }
    // The signal has to come before the wait, since the parked errand ends only on it. A failed
    // assertion returns from this helper alone; the test body goes on.
    void release()  { w->parkEvent.signal(); ASSERT_TRUE (finish()); }

    // Waits up to 5 seconds for the quoted method name to appear in the record, then gives the
    // parameters of the first request with that method. A later request of the same method is not
    // reached, and a request that never came gives a void var.
    juce::var sentParams (const juce::String& method)
    {
        qtest::pumpUntil ([&] { return record.loadFileAsString().contains ("\"" + method + "\""); }, 5000);

        for (const auto& line : qtest::standInReceived (record))
            if (line["method"].toString() == method)
                return line["params"];

        return {};
    }
};


TEST_F (AppWarpQueued, MatchKeyWaitsBehindARunningErrandWithoutATargetKeyOnAnUntouchedSong)
{
    park();
    const auto reply = run ("clip.match_key", R"({"track": "Vox", "clip": 0})");
    // The reply is compared as one line of text, so the order of its properties counts as well as
    // the wording.
    EXPECT_EQ (juce::JSON::toString (reply, true),
               R"({"ok": true, "queued": true, "note": "queued: the key detection needs the brain, which is busy until this )"
               R"(turn ends - it runs then. The clip's pitch in the next edit snapshot is the result; when no key is found )"
               R"(the clip is left as it is and the feed says so. Do not act on the clip's key in this turn"})");
    EXPECT_TRUE (qtest::StatusLines::showsLine (*w, "Match Key queued after this pass"));
    {
        // The lock's scope closes before release(), so the errand thread is never waited for while
        // this thread holds the lock.
        const juce::ScopedLock sl (w->matchKeyLock);
        ASSERT_EQ (w->matchKeyJobs.size(), 1u);
        EXPECT_EQ (w->matchKeyJobs.front().sourcePath, wav.getFullPathName());
        EXPECT_TRUE (w->matchKeyJobs.front().targetTonic.isEmpty());
    }
    release();

    // The job reaches the brain when its errand runs.
    ASSERT_TRUE (w->startAction ("match_clip_key"));
    ASSERT_TRUE (finish());
    const auto sent = sentParams ("match_clip_key");
    // The path proves that a request was found. The check on the tonic below would also pass on
    // the void var of a missing one.
    EXPECT_EQ (sent["path"].toString(), wav.getFullPathName());
    EXPECT_TRUE (sent["target_tonic"].isVoid() || sent["target_tonic"].isUndefined());
}

TEST_F (AppWarpQueued, MatchKeyCarriesTheSongKeyAndStartsAtOnceWhenNothingRuns)
{
    // Pitch 9 is nine semitones above C, so the request must name the tonic A, and the minor scale
    // must arrive as "min".
    w->getEdit()->pitchSequence.getPitch (0)->setPitch (9);
    w->getEdit()->pitchSequence.getPitch (0)->setScaleID (te::Scale::minor);

    // Nothing is parked here, so the reply is a bare ok without the queued flag or a note.
    const auto reply = run ("clip.match_key", R"({"track": "Vox", "clip": 0})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true})");
    ASSERT_TRUE (finish());
    const auto sent = sentParams ("match_clip_key");
    EXPECT_EQ (sent["target_tonic"].toString(), "A");
    EXPECT_EQ (sent["target_mode"].toString(), "min");

    // Vox has only clip 0 and no clip in a slot, so each lookup fails with its own message.
    EXPECT_EQ (run ("clip.match_key", R"({"track": "Vox", "clip": 3})")["error"].toString(), "no audio clip 3 on Vox");
    EXPECT_EQ (run ("clip.match_key", R"({"track": "Vox", "scene": 2})")["error"].toString(), "no audio clip in that slot");
    EXPECT_EQ (run ("clip.match_key", R"({"track": "Nobody", "clip": 0})")["error"].toString(), "no track Nobody");
}

TEST_F (AppWarpQueued, TuneNotesQueuesItsStrengthAndLeastCentsWithinBounds)
{
    park();
    // Both values lie outside their bounds: a strength of 3 is brought down to 1.0 and a least of
    // 2 cents up to 5.0.
    const auto reply = run ("clip.pitch_correct", R"({"track": "Vox", "clip": 0, "strength": 3, "min_cents": 2})");
    EXPECT_TRUE ((bool) reply["queued"]);
    EXPECT_TRUE (reply["note"].toString().endsWith ("Nothing has been tuned yet: do not report it as done"));
    {
        const juce::ScopedLock sl (w->tuneLock);
        ASSERT_EQ (w->pitchCorrectJobs.size(), 1u);
        const auto& job = w->pitchCorrectJobs.front();
        EXPECT_DOUBLE_EQ (job.strength, 1.0);
        EXPECT_DOUBLE_EQ (job.minCents, 5.0);
        EXPECT_DOUBLE_EQ (job.sourceOffsetS, 0.25);
        EXPECT_DOUBLE_EQ (job.lengthS, 2.0);
        EXPECT_EQ (job.trackId, "Vox");
    }

    // Without the two arguments the job takes the defaults, 1.0 and 15 cents. The thread is still
    // parked, so the first job stays queued and this one is at the back.
    run ("clip.pitch_correct", R"({"track": "Vox", "clip": 0})");
    {
        const juce::ScopedLock sl (w->tuneLock);
        ASSERT_EQ (w->pitchCorrectJobs.size(), 2u);
        EXPECT_DOUBLE_EQ (w->pitchCorrectJobs.back().strength, 1.0);
        EXPECT_DOUBLE_EQ (w->pitchCorrectJobs.back().minCents, 15.0);
    }

    // An audio clip's groove is measured by the brain too.
    const auto groove = run ("clip.extract_groove", R"({"track": "Vox", "clip": 0, "name": "Vox feel"})");
    EXPECT_TRUE ((bool) groove["queued"]);
    EXPECT_TRUE (groove["note"].toString().endsWith ("Do not apply \"Vox feel\" in this turn: it does not exist yet"));
    {
        const juce::ScopedLock sl (w->grooveLock);
        ASSERT_EQ (w->extractGrooveJobs.size(), 1u);
        const auto& job = w->extractGrooveJobs.front();
        EXPECT_EQ (job.templateName, "Vox feel");
        EXPECT_FALSE (job.apply);
        EXPECT_DOUBLE_EQ (job.bpm, 0.0);                // unwarped, the song's tempo not sure: the brain counts the clip's beats
        EXPECT_DOUBLE_EQ (job.sourceOffsetS, 0.25);
        EXPECT_DOUBLE_EQ (job.lengthS, 2.0);
        EXPECT_DOUBLE_EQ (job.beatOffsetS, 0.0);        // 1 s is beat 2 at 120
    }

    // Once the song's tempo is the user's own, it frames the groove.
    w->userTempo = true;
    run ("clip.extract_groove", R"({"track": "Vox", "clip": 0, "name": "Vox feel 2"})");
    {
        const juce::ScopedLock sl (w->grooveLock);
        ASSERT_EQ (w->extractGrooveJobs.size(), 2u);
        EXPECT_DOUBLE_EQ (w->extractGrooveJobs.back().bpm, 120.0);     // the song's tempo at its start
    }
    w->userTempo = false;
    release();
}
