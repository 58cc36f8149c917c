// The lost-media watch on a session with no window: audio files the engine can no longer read
// are said once by name and again when they come back, a file cut short while it plays is said
// cut short and back only once whole, and the edit's own renders nobody plays are never said.
// Each is a notice of the host's. Samplers read their samples again only when a drive or the
// program came back.
#include "daw/app/LostFileMapGuard.h"
#include "daw/instruments/SimplerPlugin.h"

#include "engine/graph/AudioFileCache.h"
#include "engine/io/GuardedAudioReader.h"
#include "engine/io/MappedReadGuard.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreSessionFixture.h"

#include <signal.h>
#include <unistd.h>

namespace core_media_watch_tests
{
    namespace te = tracktion::engine;
    const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
}

using namespace core_media_watch_tests;

class CoreMediaWatch : public qtest::SessionTest
{
protected:
    /** A file of that name that is no audio at all, read once by the engine (which fails). */
    juce::File unreadable (const juce::String& name, const juce::File& folder = {})
    {
        const auto dir = folder == juce::File() ? home().getChildFile ("media") : folder;
        dir.createDirectory();
        const auto f = dir.getChildFile (name);
        EXPECT_TRUE (f.replaceWithText ("not audio"));
        EXPECT_EQ (session->engine().getAudioFileCache().getAudioAtRate (f, 44100.0), nullptr);
        return f;
    }

    static juce::String lostText (int count, const juce::String& list)
    {
        const bool one = count == 1;
        return juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + (one ? juce::String ("1 audio file") : juce::String (count) + " audio files")
             + " can no longer be read (" + list + ")" + dash + "a drive unplugged, or the files moved. The clips that play "
             + (one ? "it are silent until it is back" : "them are silent until they are back");
    }

    /** The last status line. */
    juce::String statusText() const { return host.lines[host.lines.size() - 1]; }

    /** The host was given the text as a notice (the window's feed shows those). */
    bool inFeed (const juce::String& text) const { return host.notices.contains (text); }
};

TEST_F (CoreMediaWatch, OneLostFileIsSaidByNameOnceAndAgainWhenItIsBack)
{
    const auto f = unreadable ("take.ogg");
    session->watchLostAudio();
    EXPECT_EQ (statusText(), lostText (1, "take.ogg"));
    EXPECT_TRUE (inFeed (lostText (1, "take.ogg")));

    host.lines.add ("other");
    session->watchLostAudio();
    EXPECT_EQ (statusText(), "other") << "said once";

    // The file changed on disk: it is no longer the one that failed.
    ASSERT_TRUE (f.replaceWithText ("written again, another size"));
    session->watchLostAudio();
    EXPECT_EQ (statusText(), "audio is back: take.ogg");
}

TEST_F (CoreMediaWatch, FiveLostFilesAreCountedWithTheFirstFourNamed)
{
    for (auto* name : { "a.ogg", "b.ogg", "c.ogg", "d.ogg", "e.ogg" })
        unreadable (name);

    session->watchLostAudio();
    EXPECT_EQ (statusText(), lostText (5, "a.ogg, b.ogg, c.ogg, d.ogg, " + ellipsis));
    EXPECT_EQ (session->mediaWatch().lostFilesSeen.size(), 5);
}

TEST_F (CoreMediaWatch, TheEditsOwnRenderNobodyPlaysIsNeverSaid)
{
    const auto scratch = session->edit()->getTempDirectory (true);
    unreadable ("freeze_1.ogg", scratch);
    host.lines.add ("quiet");
    session->watchLostAudio();
    EXPECT_EQ (statusText(), "quiet");
    EXPECT_TRUE (session->mediaWatch().lostFilesSeen.isEmpty());

    // A lost file elsewhere is still said.
    unreadable ("vox.ogg");
    session->watchLostAudio();
    EXPECT_EQ (statusText(), lostText (1, "vox.ogg"));
}

TEST_F (CoreMediaWatch, AFileCutShortWhileItPlaysIsSaidCutShortAndBackOnlyOnceWhole)
{
    struct sigaction savedBusAction {};
    sigaction (SIGBUS, nullptr, &savedBusAction);
    te::mapped_read_guard::install();

    // Four seconds a clip plays, read through the cache's mapped reader as playback reads it.
    constexpr double rate = 44100.0;
    const auto pad = home().getChildFile ("media").getChildFile ("Pad.wav");
    pad.getParentDirectory().createDirectory();
    const auto sound = qtest::audio::noise (0.5f, 4.0, rate, 2, 7);
    ASSERT_TRUE (qtest::audio::write (pad, sound, rate, 16));
    juce::MemoryBlock whole;
    ASSERT_TRUE (pad.loadFileAsData (whole));

    auto& edit = *session->edit();
    edit.ensureNumberOfAudioTracks (1);
    ASSERT_NE (te::getAudioTracks (edit)[0]->insertWaveClip ("Pad", pad, { { {}, te::TimePosition::fromSeconds (4.0) }, {} },
                                                              te::DeleteExistingClips::no), nullptr);

    auto& cache = session->engine().getAudioFileCache();
    auto reader = cache.getMappedReader (pad);
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> block (2, 512);
    const auto tailAt = (juce::int64) (3.5 * rate);
    ASSERT_TRUE (reader->read (block, 0, tailAt, block.getNumSamples()));

    // Cut to a quarter of its data while it plays: the next read past the cut loses its page.
    const auto headerBytes = (juce::int64) whole.getSize() - sound.getNumSamples() * 4;
    ASSERT_EQ (::truncate (pad.getFullPathName().toRawUTF8(), (off_t) (headerBytes + sound.getNumSamples())), 0);
    EXPECT_FALSE (reader->read (block, 0, tailAt, block.getNumSamples()));

    session->watchLostAudio();
    EXPECT_EQ (statusText(), lostText (1, "Pad.wav"));

    // It reads again, but only a quarter of it: it is cut short, not back.
    session->watchLostAudio();
    const auto cutText = juce::String::fromUTF8 ("\xe2\x9a\xa0 Pad.wav was cut short (1.0 s of its 4.0 s are left)") + dash
                       + "the clips that play it are silent past its end until it is whole again";
    EXPECT_EQ (statusText(), cutText);
    EXPECT_TRUE (inFeed (cutText));
    EXPECT_FALSE (inFeed ("audio is back: Pad.wav"));
    EXPECT_TRUE (reader->read (block, 0, 0, block.getNumSamples())) << "what is left plays";

    host.lines.add ("other");
    session->watchLostAudio();
    EXPECT_EQ (statusText(), "other") << "said once";

    // Written whole again: it is back, and the reader plays its end again.
    ASSERT_TRUE (pad.replaceWithData (whole.getData(), whole.getSize()));
    session->watchLostAudio();
    EXPECT_EQ (statusText(), "audio is back: Pad.wav");
    ASSERT_TRUE (reader->read (block, 0, tailAt, block.getNumSamples()));
    const auto readBack = qtest::audio::read (pad);
    float largestDifference = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
            largestDifference = juce::jmax (largestDifference, std::abs (block.getSample (ch, i) - readBack.getSample (ch, (int) tailAt + i)));
    EXPECT_EQ (largestDifference, 0.0f);
    EXPECT_GT (qtest::audio::rms (block), 0.1f);

    host.lines.add ("other");
    session->watchLostAudio();
    EXPECT_EQ (statusText(), "other") << "said once";
    EXPECT_TRUE (cache.getCutShortFiles().empty());

    reader.reset();
    sigaction (SIGBUS, &savedBusAction, nullptr);
}

TEST_F (CoreMediaWatch, ASampleComesBackOnlyWhenItsDriveOrTheProgramReturns)
{
    auto& e = edit();
    e.ensureNumberOfAudioTracks (1);
    auto* track = te::getAudioTracks (e)[0];
    auto* sampler = dynamic_cast<te::SimplerPlugin*> (track->pluginList.insertPlugin (
        juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::SimplerPlugin::xmlTypeName, nullptr), 0).get());
    ASSERT_NE (sampler, nullptr);

    const auto sample = home().getChildFile ("kick.wav");
    sampler->state.setProperty (te::SimplerPlugin::sourceProp(), sample.getFullPathName(), nullptr);
    ASSERT_TRUE (qtest::pumpUntil ([sampler] { return sampler->isSampleMissing(); }, 3000));

    // The first look only records the volumes.
    session->watchMissingSamples (true);
    EXPECT_EQ (session->mediaWatch().volumesArrivedSeen, crashreport::g_volumesArrived.load());
    ASSERT_TRUE (qtest::audio::write (sample, qtest::audio::sine (110.0, 0.5f, 0.5, 44100.0), 44100.0));
    host.lines.add ("quiet");
    session->watchMissingSamples (true);
    EXPECT_EQ (statusText(), "quiet") << "nothing changed that would bring it back";
    EXPECT_TRUE (sampler->isSampleMissing());

    // Away and back to the front: the sample is read again.
    session->watchMissingSamples (false);
    EXPECT_TRUE (sampler->isSampleMissing());
    session->watchMissingSamples (true);
    EXPECT_EQ (statusText(), "a sample is back: kick");
    EXPECT_TRUE (inFeed ("a sample is back: kick"));
    EXPECT_FALSE (sampler->isSampleMissing());

    // An owed retry with nothing missing says nothing.
    session->mediaWatch().sampleRetryOwed = true;
    host.lines.add ("quiet");
    session->watchMissingSamples (true);
    EXPECT_EQ (statusText(), "quiet");
    EXPECT_FALSE (session->mediaWatch().sampleRetryOwed);
}
