// The clip clipboard's commands on headless sessions: copy, cut and paste of clips by address,
// within a project and between two sessions, with foreign audio copied into the target
// project.
#include "tests/support/CoreClipFixture.h"

#include "daw/core/ClipClipboard.h"
#include "daw/session/DawTrackClipboard.h"

namespace core_clip_clipboard_tests_detail
{
    namespace te = tracktion::engine;
}

using namespace core_clip_clipboard_tests_detail;

// Drives the clip commands on up to two sessions that share one engine. The clipboard is reached
// through ClipClipboard::shared() rather than through a session, so what the base class's session
// copies can be pasted into the one otherSession() opens.
class CoreClipClipboard : public qtest::ClipboardSessionTest
{
protected:
    void TearDown() override
    {
        // The second session closes before the base class tears down, as it was opened on the
        // engine the fixture provides.
        other.reset();
        ClipboardSessionTest::TearDown();
    }

    /** A second session on another project, with its own host. */
    dawcore::Session& otherSession (int tracks = 1)
    {
        // The right side runs before the assignment releases the old session, so a second call in
        // one test would open the same folder while the earlier session still has it.
        other = dawcore::Session::open (*engine, home().getChildFile ("Other"), otherHost);
        EXPECT_NE (other, nullptr);
        other->edit()->ensureNumberOfAudioTracks (tracks);
        return *other;
    }

    // Marks a turn as active just for this one command, which makes the target treat it as the
    // assistant's. The flag is cleared before returning, or a later call meant as the user's would
    // get the assistant's refusals.
    juce::var runIn (dawcore::Session& target, const char* key, const juce::String& args, bool agent = false)
    {
        target.turns().active() = agent;
        auto reply = target.run (key, juce::JSON::parse (args));
        target.turns().active() = false;
        return reply;
    }

    /** The last status line the other session showed. */
    juce::String otherStatus() const
    {
        // The lock covers the reading of the list; the returned string is a copy and can be used
        // once it is released.
        const juce::ScopedLock sl (otherHost.lock);
        return otherHost.lines.isEmpty() ? juce::String() : otherHost.lines[otherHost.lines.size() - 1];
    }

    // The same for the first session; empty when nothing was shown.
    juce::String shownStatus() const
    {
        const juce::ScopedLock sl (host.lock);
        return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1];
    }

    // Declared before the session that is opened with it: members are destroyed in reverse order,
    // so the host outlives the session.
    qtest::KeepingHost otherHost;
    std::unique_ptr<dawcore::Session> other;
};

TEST_F (CoreClipClipboard, CopyByAddressPastesAtTheTimeOnItsTrack)
{
    setTrackCount (1);
    addWave (0, 10.0, 12.0);
    expectOk (run ("clip.copy", R"({"track": "Audio 1", "clip": 0})"));
    // No track is named, so the clip returns to the track it came from. Its two seconds are kept:
    // 10-12 becomes 30-32.
    const auto reply = run ("clip.paste", R"({"at_s": 30})");
    expectOk (reply);
    EXPECT_EQ (reply["pasted"].toString(), "clip");
    EXPECT_EQ ((int) reply["count"], 1);
    EXPECT_EQ (juce::JSON::toString (reply["tracks"], true), R"(["Audio 1"])");
    EXPECT_EQ ((double) reply["at_s"], 30.0);
    EXPECT_EQ (spans (0), "10.000-12.000 30.000-32.000");
    EXPECT_EQ (undoName(), "paste clips");
}

TEST_F (CoreClipClipboard, AWholeTrackCopiedPastesAsANewTrackAndRefusesATimeOrTarget)
{
    addWave (0, 1.0, 2.0);
    // Fills the clip clipboard first, so that the emptiness checked after the track copy shows
    // that the copy cleared it.
    expectOk (run ("clip.copy", R"({"track": "Audio 1", "clip": 0})"));
    const auto copied = run ("clip.copy", R"({"track": "Audio 1"})");
    EXPECT_EQ (juce::JSON::toString (copied, true), R"({"ok": true, "copied": "track", "count": 1, "tracks": ["Audio 1"]})");
    EXPECT_TRUE (dawcore::ClipClipboard::shared().empty()) << "copying tracks empties the clip clipboard";

    // The refusal must not use up what was copied: the bare paste that follows still finds the
    // track.
    EXPECT_EQ (errorOf (run ("clip.paste", R"({"at_s": 3})")),
               "clip.paste: paste it with no `track` or `at_s` - what was copied is 1 track, which pastes as new tracks");
    const auto pasted = run ("clip.paste");
    expectOk (pasted);
    EXPECT_EQ (pasted["pasted"].toString(), "track");
    // The copied track still exists: the paste is a copy right below it.
    ASSERT_EQ (te::getAudioTracks (edit()).size(), 3);
    // The fixture starts with two tracks, so the copy takes index 1, pushes the old second track
    // down, and gets the next free number as its name.
    EXPECT_EQ (te::getAudioTracks (edit())[1]->getName(), "Audio 3");
    EXPECT_EQ (te::getAudioTracks (edit())[1]->getClips().size(), 1);
    // A new ID tells a real copy from the source track having been moved.
    EXPECT_NE (te::getAudioTracks (edit())[1]->itemID, track (0).itemID);

    EXPECT_EQ (errorOf (run ("clip.copy", R"({"track": "master"})")),
               "clip.copy: master is not a track that can be copied (a regular track - not the master, a group, a return or a VCA)");
}

TEST_F (CoreClipClipboard, AClipFromAGoneTrackIsCountedAsLeftOut)
{
    addWave (1, 1.0, 2.0);
    expectOk (run ("clip.copy", R"({"track": "Audio 2", "clip": 0})"));
    // Removes the source track, Audio 2, while its clip is still on the clipboard.
    setTrackCount (1);
    // For the user a paste that leaves out its only clip still succeeds; the status line is where
    // the loss is reported.
    expectOk (run ("clip.paste", R"({"at_s": 5})"));
    EXPECT_EQ (shownStatus(), "1 clip was left out: the track it was copied from is gone");
}

TEST_F (CoreClipClipboard, CuttingOneClipNamesItsTrack)
{
    addWave (0, 1.0, 2.0);
    const auto reply = run ("clip.cut", R"({"track": "Audio 1", "clip": 0})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "cut": "clip", "count": 1, "tracks": ["Audio 1"]})");
    EXPECT_EQ (spans (0), "");
}

TEST_F (CoreClipClipboard, AForeignAudioClipFindsNoMidiLaneDuringATurn)
{
    addWave (0, 1.0, 2.0);
    expectOk (run ("clip.copy", R"({"track": "Audio 1", "clip": 0})"));
    auto& target = otherSession();
    auto& lane = *te::getAudioTracks (*target.edit())[0];
    lane.setName ("Keys");
    // The null undo manager keeps this setup out of the undo history. The lane is still an audio
    // track to the engine; the property alone makes the paste treat it as MIDI.
    lane.state.setProperty ("qorTrackKind", "midi", nullptr);

    EXPECT_EQ (errorOf (runIn (target, "clip.paste", "{}", true)),
               "clip.paste: nothing was pasted - no track here can take what was copied (an audio clip goes on an audio "
               "track, a MIDI clip on a MIDI track with an instrument)");
    // The host's status line has its own shorter wording beside the refusal in the reply. fromUTF8
    // is needed because the dash is not ASCII.
    EXPECT_EQ (otherStatus(), juce::String::fromUTF8 ("an audio clip pastes onto an audio track \xe2\x80\x94 select one first"));
}

TEST_F (CoreClipClipboard, ForeignAudioIsCopiedIntoTheTargetProject)
{
    const auto kick = home().getChildFile ("kick.wav");
    ASSERT_TRUE (qtest::audio::write (kick, qtest::audio::sine (100.0, 0.5f, 0.5, 44100.0), 44100.0));
    const auto otherContent = home().getChildFile ("other.wav");
    ASSERT_TRUE (qtest::audio::write (otherContent, qtest::audio::sine (300.0, 0.5f, 0.5, 44100.0), 44100.0));
    // Guards the third case below: with equal sizes, only a comparison of the content can tell the
    // two files apart.
    ASSERT_EQ (kick.getSize(), otherContent.getSize());
    const auto shorter = home().getChildFile ("short.wav");
    ASSERT_TRUE (qtest::audio::write (shorter, qtest::audio::sine (100.0, 0.5f, 0.2, 44100.0), 44100.0));

    auto& target = otherSession();
    const auto imported = target.edit()->getEditFile().getParentDirectory().getChildFile ("Imported");

    // `existing` is the file placed as kick.wav in the Imported folder before the paste, and
    // `expected` is the name the pasted clip must refer to. Only an identical file is reused;
    // otherwise the copy gets a numbered name.
    struct Case { const char* name; const juce::File* existing; const char* expected; };
    const Case cases[] = {
        { "nothing there", nullptr, "kick.wav" },
        { "another size", &shorter, "kick 2.wav" },
        { "same size, other content", &otherContent, "kick 2.wav" },
        { "identical", &kick, "kick.wav" },
    };

    for (auto& c : cases)
    {
        // Clears the copies of the previous pass, which would otherwise change which names are
        // taken.
        imported.deleteRecursively();

        if (c.existing != nullptr)
        {
            ASSERT_TRUE (imported.createDirectory());
            ASSERT_TRUE (c.existing->copyFileTo (imported.getChildFile ("kick.wav")));
        }

        // Replacing what is there keeps a single clip on the source track, so clip 0 is the kick
        // in each pass.
        track (0).insertWaveClip ("Kick", kick, { { te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (1.5) } },
                                  te::DeleteExistingClips::yes);
        expectOk (run ("clip.copy", R"({"track": "Audio 1", "clip": 0})"));
        expectOk (runIn (target, "clip.paste", R"({"at_s": 4})"));
        auto* pasted = dynamic_cast<te::WaveAudioClip*> (te::getAudioTracks (*target.edit())[0]->getClips().getLast());
        ASSERT_NE (pasted, nullptr) << c.name;
        EXPECT_EQ (pasted->getOriginalFile(), imported.getChildFile (c.expected)) << c.name;
        // Leaves the target track empty, so getLast() in the next pass cannot return this pass's
        // clip.
        pasted->removeFromParent();
    }

    // A source gone since the copy leaves the reference and says so.
    expectOk (run ("clip.copy", R"({"track": "Audio 1", "clip": 0})"));
    // Deleted after the copy and before the paste. The Imported folder still holds an identical
    // kick.wav from the last pass, yet the paste reports the audio as missing.
    ASSERT_TRUE (kick.deleteFile());
    expectOk (runIn (target, "clip.paste", R"({"at_s": 4})"));
    EXPECT_EQ (otherStatus(), "pasted, but its audio is missing: kick.wav");
}

TEST_F (CoreClipClipboard, APasteWithNothingCopiedIsTheAssistantsRefusalAndTheUsersNoOp)
{
    addWave (0, 1.0, 2.0);
    // Relies on the shared clipboard being empty when the test starts.
    EXPECT_EQ (errorOf (runAsAgent ("clip.paste")), "clip.paste: nothing has been copied or cut (clip.copy { track, clip } first)");
    EXPECT_EQ (juce::JSON::toString (run ("clip.paste"), true), R"({"ok": true})");
    EXPECT_EQ (spans (0), "1.000-2.000");
    EXPECT_EQ (spans (1), "");
}
