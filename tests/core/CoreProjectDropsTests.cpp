// Dropping audio into a session's edit with no window: onto a new lane, onto an empty lane
// that takes the file over, behind a lane's audio from the project's own copy, and past lanes
// that cannot take audio; read from the replies, the status lines, what the host was told
// (the stem a lane gave up, the co-edits), the registrations the session queued, the project
// folder and the rendered sound.
#include "daw/core/project/AudioDrop.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawInstrumentTracks.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/RenderedAudio.h"

namespace core_project_drops_tests
{
    namespace te = tracktion::engine;

    /** A host that keeps the lanes that took a stem over ("old>new") and the files used. */
    struct DropHost : qtest::KeepingHost
    {
        juce::StringArray takenOver, filesUsed;

        // The lane's name is read during the call, so an entry "Audio 2>Clap" also shows that the
        // host hears of the takeover before the lane is renamed.
        void laneTakesStem (te::AudioTrack& lane, const juce::String& newName) override { takenOver.add (lane.getName() + ">" + newName); }
        void audioFileUsed (const juce::File& file) override { filesUsed.add (file.getFullPathName()); }
    };

    /** A steady level for the given time at 44.1 kHz, stereo. */
    juce::AudioBuffer<float> steady (float level, double seconds)
    {
        // The length is cut to whole samples: 0.1 s gives 4410 in each channel.
        juce::AudioBuffer<float> b (2, (int) (seconds * 44100.0));
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), level, b.getNumSamples());
        return b;
    }
}

using namespace core_project_drops_tests;

// Each test starts from one lane, "Kick", whose own traces in the undo history, the registration
// queue and the host's records are wiped in SetUp, so what a test finds there comes from its own
// drops. The constant levels of the test files let a rendered mean tell which clips sound at a
// given time.
class CoreProjectDrops : public qtest::SessionTest
{
protected:
    DropHost drops;
    juce::File dropFolder;

    // The base set-up gives the session its host through this call, so the session reports to the
    // recording host above. It is a member and so exists before SetUp runs.
    dawcore::SessionHost& hostForSession() override { return drops; }

    /** "Kick": a lane playing 0.25 over its first second. */
    void SetUp() override
    {
        SessionTest::SetUp();
        dropFolder = folderInHome ("drops");
        // JSON::toString quotes and escapes the path, so any character in the home's path still
        // gives valid arguments.
        const auto kick = ok ("track.add", "{\"path\": " + juce::JSON::toString (wav ("Kick", 0.25f, 1.0).getFullPathName()) + "}");
        ASSERT_EQ (kick["track"].toString(), "Kick");
        edit().getUndoManager().beginNewTransaction();
        edit().getUndoManager().clearUndoHistory();
        {
            // Adding Kick queued a registration of its own; it is taken out under the lock that
            // guards the queue.
            auto& queues = session->errandQueues();
            const juce::ScopedLock sl (queues.registerLock);
            queues.registerQueue.clear();
        }
        drops.filesUsed.clear();
        drops.lines.clear();
    }

    juce::File wav (const juce::String& name, float level, double seconds, const juce::File& dir = {})
    {
        // With no folder given the file goes to the drop folder; another folder lets a test make a
        // second file of the same name.
        const auto file = (dir == juce::File() ? dropFolder : dir).getChildFile (name + ".wav");
        EXPECT_TRUE (qtest::audio::write (file, steady (level, seconds), 44100.0, 32));
        return file;
    }

    juce::var drop (const juce::File& file, const juce::String& target, double time)
    {
        // The reply is void when the file cannot be read as audio, and a subscript of a void reply
        // is void too.
        return dawcore::drops::dropAudio (*session, file, { target, time, false, false });
    }

    /** The mean of the mix's left channel over 50 ms from that time. */
    float levelAt (double seconds)
    {
        // Clips that overlap add up, so Kick at 0.25 under a clip at 0.5 reads 0.75.
        const auto out = qtest::renderedAudio (edit(), nullptr, seconds, seconds + 0.05, home().getChildFile ("mix.wav"));
        double sum = 0;
        for (int i = 0; i < out.getNumSamples(); ++i)
            sum += out.getSample (0, i);
        // The divisor is at least 1, so an empty render reads as 0 instead of dividing by zero.
        return (float) (sum / juce::jmax (1, out.getNumSamples()));
    }

    juce::File playedFile (const juce::String& lane, int clip)
    {
        // The lane must exist. An index past its clips, or a clip that is not a wave clip, gives
        // an empty File, which matches no expected path.
        auto* wave = dynamic_cast<te::WaveAudioClip*> (trackNamed (lane)->getClips()[clip]);
        return wave != nullptr ? wave->getOriginalFile() : juce::File();
    }

    juce::String lastLine() const { return drops.lines.isEmpty() ? juce::String() : drops.lines[drops.lines.size() - 1]; }
};

TEST_F (CoreProjectDrops, AnEmptyLaneTakesTheFileOverAndTheBrainHearsBothStems)
{
    // The new lane's chain is not needed here, so no pointer is passed to receive it.
    ASSERT_NE (dawsession::addBlankAudioTrack (edit(), "Audio 2", nullptr), nullptr);
    // Making the lane is itself undoable; clearing it leaves the drop as the only step the test
    // later reads.
    edit().getUndoManager().beginNewTransaction();
    edit().getUndoManager().clearUndoHistory();
    const auto clap = wav ("Clap", 0.5f, 1.0);
    const auto reply = drop (clap, "Audio 2", 0.0);

    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "track": "Clap", "stack": false, "registered": true})");
    // Still two lanes: the empty one was renamed in place, with none added beside it.
    EXPECT_EQ (trackNames(), "Kick,Clap");
    EXPECT_EQ (drops.takenOver, juce::StringArray ("Audio 2>Clap")) << "what the host keeps of the lane follows it";
    EXPECT_TRUE (drops.coedits.contains ("/api/set_stem?stem=Audio%202&excluded=true")) << drops.coedits.joinIntoString ("\n");
    EXPECT_EQ (queuedRegistrations(), juce::StringArray (clap.getFullPathName() + "|Clap||Audio 2|1|0"))
        << "the source is the lane's old name; an empty lane's copy is optional";
    EXPECT_EQ (playedFile ("Clap", 0), clap) << "a new stem plays the dropped file itself";
    EXPECT_EQ (lastLine(), "added Clap");
    EXPECT_EQ (drops.filesUsed, juce::StringArray (clap.getFullPathName()));
    // A single description means that one undo takes back the rename and the clip together.
    EXPECT_EQ (edit().getUndoManager().getUndoDescriptions().joinIntoString ("|"), "add audio");
    EXPECT_NEAR (levelAt (0.1), 0.75f, 1.0e-3f);
}

TEST_F (CoreProjectDrops, ALaneTakingAFileOverCarriesItsNodeItsOldStemAndItsStateWithNoWindow)
{
    te::DeviceChainPlugin* chain = nullptr;
    ASSERT_NE (dawsession::addBlankAudioTrack (edit(), "Audio 2", &chain), nullptr);
    ASSERT_NE (chain, nullptr);
    auto& nodes = session->mixResults().chainNodes;
    // These entries are set by hand to give the lane what a session in use would hold under its
    // name: a mapped chain, a stem known to the brain and a played source.
    nodes["Audio 2"] = chain;
    auto& link = session->brainLink();
    link.stemFactsReported = true;
    link.brainStemNames = juce::StringArray ({ "Kick", "Audio 2" });
    session->deck().playedSources["Audio 2"] = "/x/pad.wav";

    EXPECT_EQ (drop (wav ("Clap", 0.5f, 1.0), "Audio 2", 0.0)["track"].toString(), "Clap");

    // Absence is checked with count(), because subscripting a map would insert the missing key.
    EXPECT_EQ (nodes.count ("Audio 2"), 0u);
    EXPECT_EQ (nodes["Clap"], chain) << "the lane's node is mapped under its new name";
    EXPECT_FALSE (link.brainStemNames.contains ("Audio 2"));
    EXPECT_TRUE (session->mixResults().takenOutStems.contains ("Audio 2")) << "the brain held its stem: the name stays taken";
    EXPECT_EQ (session->deck().playedSources.count ("Audio 2"), 0u);
    // The value moved over unchanged; only its key follows the lane's new name.
    EXPECT_EQ (session->deck().playedSources["Clap"], "/x/pad.wav");
}

TEST_F (CoreProjectDrops, AClipBehindALanesAudioStacksFromTheProjectsCopy)
{
    const auto clap = wav ("Clap", 0.5f, 1.0);

    // Kick's clip ends at 1 s: a drop there touches it only within the 0.1 ms slack.
    const auto reply = drop (clap, "Kick", 1.0);
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "track": "Kick", "stack": true, "registered": true})");
    ASSERT_EQ (trackNamed ("Kick")->getClips().size(), 2);
    EXPECT_EQ (trackNamed ("Kick")->getClips()[1]->getName(), "Clap");
    const auto imported = folder.getChildFile ("Imported");
    // A stacked clip plays a copy inside the project folder, unlike a new stem, which plays the
    // dropped file itself.
    EXPECT_EQ (playedFile ("Kick", 1), imported.getChildFile ("Clap.wav"));
    EXPECT_TRUE (lastLine().startsWith ("added clip to ")) << lastLine();
    EXPECT_TRUE (queuedRegistrations().isEmpty()) << "a stacked clip is no new stem";
    EXPECT_NEAR (levelAt (1.05), 0.5f, 1.0e-3f) << "the stacked clip plays on after Kick's own";

    // A different file of the same name gets its own copy; the same file again reuses the first.
    const auto other = wav ("Clap", 0.25f, 0.5, folderInHome ("other"));
    // The drops at 3 s and 5 s start after the earlier clips have ended (at 2 s and 3.5 s), so
    // they become clips 2 and 3 of the lane.
    drop (other, "Kick", 3.0);
    EXPECT_EQ (playedFile ("Kick", 2), imported.getChildFile ("Clap 2.wav"));
    drop (clap, "Kick", 5.0);
    EXPECT_EQ (playedFile ("Kick", 3), imported.getChildFile ("Clap.wav"));
    // Three drops left two files, since the third found its copy already there.
    EXPECT_EQ (imported.getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST_F (CoreProjectDrops, AFailedCopyLeavesTheStackedClipPlayingTheDroppedFile)
{
    // A plain file where the folder would go: the folder cannot be made.
    ASSERT_TRUE (folder.getChildFile ("Imported").replaceWithText ("in the way"));
    const auto clap = wav ("Clap", 0.5f, 1.0);
    // The drop still succeeds when the copy fails; only the file the clip refers to differs.
    EXPECT_TRUE ((bool) drop (clap, "Kick", 2.0)["stack"]);
    EXPECT_EQ (playedFile ("Kick", 1), clap);
    EXPECT_NEAR (levelAt (2.05), 0.5f, 1.0e-3f);
}

TEST_F (CoreProjectDrops, LanesThatTakeNoAudioSendItToItsOwnLane)
{
    ASSERT_NE (dawsession::addBlankAudioTrack (edit(), "bus:Drums", nullptr), nullptr);
    ASSERT_NE (dawsession::addInstrumentTrack (edit(), "Keys", false), nullptr);
    // The dash lies outside ASCII, so the bytes must be read as UTF-8. This tail also closes the
    // parenthesis that each note opens.
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 audio went to its own lane)");

    // The cases depend on their order: each drop adds a lane, so the same file name becomes
    // "Clap", "Clap 2", then "Clap 3". A target that names no lane gets no note.
    const struct { const char* target; const char* lane; const char* note; } cases[] {
        { "Keys", "Clap", "(\"Keys\" is a MIDI track" },
        { "bus:Drums", "Clap 2", "(\"bus:Drums\" is a group bus" },
        { "Nowhere", "Clap 3", "" },
    };

    for (auto& c : cases)
    {
        const auto reply = drop (wav ("Clap", 0.5f, 1.0), c.target, -3.0);
        EXPECT_EQ (reply["track"].toString(), c.lane) << c.target;
        ASSERT_NE (trackNamed (c.lane), nullptr) << c.target;
        EXPECT_NEAR (trackNamed (c.lane)->getClips()[0]->getPosition().getStart().inSeconds(), 0.0, 1.0e-9)
            << "a negative time places the clip at 0 s";
        const auto expected = juce::String ("added ") + c.lane + (juce::String (c.note).isEmpty() ? juce::String() : " " + juce::String (c.note) + dash);
        EXPECT_EQ (lastLine(), expected) << c.target;
    }

    EXPECT_TRUE (drops.takenOver.isEmpty());
    // Each of the three drops made a new stem and so queued a registration, which a stacked clip
    // does not.
    EXPECT_EQ (queuedRegistrations().size(), 3);
}

TEST_F (CoreProjectDrops, WhatIsNoAudioIsSaidAndChangesNothing)
{
    const auto notes = dropFolder.getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("not audio"));
    EXPECT_TRUE (drop (notes, {}, 0.0).isVoid());
    EXPECT_EQ (lastLine(), "can't read notes.txt");
    // Counts both the actions in the open transaction and the named steps, so even a change not
    // yet closed off would show.
    EXPECT_EQ (edit().getUndoManager().getNumActionsInCurrentTransaction() + edit().getUndoManager().getUndoDescriptions().size(), 0);

    // A file that does not exist ends the same way as one that is not audio: a void reply and no
    // new lane.
    EXPECT_TRUE (drop (dropFolder.getChildFile ("missing.wav"), {}, 0.0).isVoid());
    EXPECT_EQ (trackNames(), "Kick");
    EXPECT_TRUE (drops.filesUsed.isEmpty());
}

TEST_F (CoreProjectDrops, TrackAddRefusesWhatIsNoAudioAndAsksTheBrainForAPath)
{
    const auto notes = dropFolder.getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("not audio"));
    EXPECT_EQ (refused ("track.add", "{\"path\": " + juce::JSON::toString (notes.getFullPathName()) + "}"),
               "couldn't add notes.txt (not a readable audio file)");
    EXPECT_EQ (lastLine(), "can't read notes.txt");

    // Marks a brain turn as under way; a call without a path is then refused rather than opening
    // the chooser.
    session->turns().active() = true;
    EXPECT_EQ (refused ("track.add"), "track.add needs path: the audio file to import (the chooser is the user's own door)");
    // Must be cleared again, or the call below would be refused as well.
    session->turns().active() = false;

    // Outside a turn the user's own chooser opens.
    drops.hasDoors = true;
    ok ("track.add");
    EXPECT_EQ (drops.addTrackOffers, 1);

    // Without registration the brain learns of the lane through engine facts.
    session->brainLink().stemFactsReported = true;
    const auto quiet = wav ("Shaker", 0.25f, 0.1);
    const auto reply = ok ("track.add", "{\"path\": " + juce::JSON::toString (quiet.getFullPathName()) + ", \"register\": false}");
    EXPECT_FALSE ((bool) reply["registered"]);
    // The lane reaches the brain by one route only: a fact is kept under its name and nothing is
    // queued for registration.
    EXPECT_NE (session->mixResults().brainFacts.count ("Shaker"), 0u);
    EXPECT_TRUE (queuedRegistrations().isEmpty());
}
