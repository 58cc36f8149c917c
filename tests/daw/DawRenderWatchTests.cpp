// The render's watch (a render that stops moving, source audio that can no longer be read)
// and the detached-render frame with its latency rule.
#include "tests/support/RenderSupport.h"

#include "daw/export/DawDetachedRender.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/graph/AudioFileCache.h"
#include "engine/inputs/EditInputDevices.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/io/MappedReadGuard.h"
#include "tests/engine/BusErrorTest.h"

#include <signal.h>
#include <unistd.h>

using namespace app_render;

// Fixture for renders whose source is cut while it plays. A signal action belongs to the whole
// process, so the SIGBUS one is saved before the read guard is installed and put back at the end;
// otherwise a change made here would reach tests that run later in the same process.
class DawRenderWatch : public RenderTest
{
protected:
    void SetUp() override
    {
        // With a null new action, sigaction only reads the current one. This has to come before
        // install(), or the guard's own handling could be saved as the old state.
        sigaction (SIGBUS, nullptr, &savedBus);
        RenderTest::SetUp();
        te::mapped_read_guard::install();
    }

    void TearDown() override
    {
        // The base shuts down first, so its teardown still runs with the guard's handling in
        // place.
        RenderTest::TearDown();
        sigaction (SIGBUS, &savedBus, nullptr);
    }

    /** A stepped render of the mix (the watch looks after every step). */
    bool renderStepped (const juce::File& dest)
    {
        // The progress pointer is the one thing set on top of options(). It points at a local, so
        // it is valid only until this call returns.
        std::atomic<float> progress { 0.0f };
        auto o = options();
        o.progress = &progress;
        return render (dest, o);
    }

    struct sigaction savedBus {};
};

TEST_F (DawRenderWatch, StopsARenderThatStoppedMoving)
{
    // An em dash between spaces, given as UTF-8 bytes. CharPointer_UTF8 is needed because
    // juce::String takes a plain char pointer as ASCII.
    const auto dash = juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 "));
    render_graph_test::addClip (track (0), source ("tone.wav", 2.0), 0.0, 2.0);
    render_graph_test::addPlugin (track (0), SlowBlocks::xmlTypeName, 0);

    // The plug-in's two seconds of latency keep the first step's progress at 0 while its
    // first block sleeps past the two-second window.
    dawsession::g_renderStallSeconds = 2.0;
    // Only block 0 sleeps, 2.5 s against the 2.0 s window, so it is one long pause that trips the
    // watch and not a render that is slow throughout.
    SlowBlocks::onBlock = [] (int block) { if (block == 0) std::this_thread::sleep_for (std::chrono::milliseconds (2500)); };
    auto dest = out ("mix.wav");
    EXPECT_FALSE (renderStepped (dest));
    EXPECT_EQ (error, "the render stopped moving" + dash + "an audio file it plays could not be read" + dash
                        + "a file on a drive that went away, or a stretched or pitched clip whose audio could not be prepared");
    // The whole folder is listed, not just mix.wav, so a leftover temporary file would fail the
    // test too.
    EXPECT_TRUE (dest.getParentDirectory().findChildFiles (juce::File::findFiles, false).isEmpty());
}

TEST_F (DawRenderWatch, NamesTheSourceThatCouldNoLongerBeRead)
{
    const auto dash = juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 "));
    // deleteToo picks what is found at the path after the failure: an emptied file, or no file.
    // The expected advice differs accordingly.
    struct Case { bool deleteToo; juce::String words; };
    const Case cases[] = {
        { false, "an audio file it plays could not be read (kick.wav)" + dash
                   + "it is there, and is no longer audio that can be opened (overwritten, or cut short); replace it or relink the clip, then render again" },
        { true, "an audio file it plays could not be read (kick.wav)" + dash
                  + "it was moved, or its drive went away, while the project was open; put it back or relink it, then render again" },
    };

    for (auto& c : cases)
    {
        // The case before left kick.wav empty or gone, so each case builds a new edit and asks
        // source() for the file again.
        edit = render_graph_test::makeEdit (*engine, 1);
        auto kick = source ("kick.wav", 4.0);
        render_graph_test::addClip (track (0), kick, 0.0, 4.0);
        render_graph_test::addPlugin (track (0), SlowBlocks::xmlTypeName, 0);

        // Past the first step (64 blocks of latency), the file is cut to nothing.
        const bool deleteToo = c.deleteToo;
        SlowBlocks::onBlock = [kick, deleteToo] (int block)
        {
            if (block != 300)
                return;
            ::truncate (kick.getFullPathName().toRawUTF8(), 0);
            // The truncation has to come first. On POSIX a deleted file stays readable through
            // handles and mappings already open, so deleting alone would not make the reads fail;
            // it only changes what is found at the path afterwards.
            if (deleteToo)
                kick.deleteFile();
        };

        // The count belongs to the engine, which both cases share, so only its growth during this
        // case tells anything.
        const auto failedBefore = engine->getAudioFileCache().getNumFailedReads();
        error.clear();
        EXPECT_FALSE (renderStepped (out ("mix.wav")));
        EXPECT_GT (engine->getAudioFileCache().getNumFailedReads(), failedBefore);
        EXPECT_EQ (error, c.words);
        // The callback holds this case's file, so it is dropped before another render could run
        // it.
        SlowBlocks::onBlock = nullptr;
    }
}

// Calls the message builder directly, without a render. Of six files the first four are named and
// the ellipsis stands for e.wav and f.wav; only the start of the text is compared, so the advice
// after it is left open.
TEST_F (DawRenderWatch, ListsFourGoneFilesAndMore)
{
    juce::Array<juce::File> files;
    for (auto name : { "a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav" })
        files.add (home().getChildFile (name));

    const auto ellipsis = juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    EXPECT_TRUE (dawsession::renderWatchFailure (*engine, dawsession::RenderWatch::Verdict::readFailed, files)
                     .startsWith ("an audio file it plays could not be read (a.wav, b.wav, c.wav, d.wav, " + ellipsis + ")"));
}

//==============================================================================
class DawRenderLatencyRule : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        keys = &engine->getDeviceManager().createVirtualMidiDevice ("render rule keys");
        render_graph_test::addClip (track (0), source ("tone.wav"), 0.0, 1.0);
        quarter = render_graph_test::addPlugin (track (0), QuarterLatency::xmlTypeName, 0);
    }

    /** Arms track 0 for recording from the test keyboard (the track has no instrument). */
    void arm()
    {
        auto* input = edit->getEditInputDevices().getInstanceForDevice (*keys);
        ASSERT_NE (input, nullptr);
        // The target comes first, because recording is then switched on for that same track. A
        // failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE (input->setTarget (track (0).itemID, false, nullptr).wasOk());
        input->setRecordingEnabled (track (0).itemID, true);
    }

    // An absent mark reads as false, so a removed mark and one set to false look the same here.
    bool marked() const  { return quarter->state.getProperty (dawsession::latencyBypassMark, false); }

    /** The level of the rendered mix in its middle. */
    float renderedLevel()
    {
        auto dest = out ("mix.wav");
        auto o = options();
        // Float samples let the level be compared without 24-bit rounding.
        o.bitDepth = 32;
        EXPECT_TRUE (render (dest, o)) << error;
        auto b = qtest::audio::read (dest);
        // -1 stands for a file too short to hold sample 24000; no test expects that level.
        return b.getNumSamples() > 24000 ? b.getSample (0, 24000) : -1.0f;
    }

    te::MidiInputDevice* keys = nullptr;
    te::Plugin* quarter = nullptr;
};

TEST_F (DawRenderLatencyRule, AnArmedTrackLosesItsLatencyButRendersWithIt)
{
    dawsession::setTrackKeepsLatency (track (0), false, nullptr);
    arm();
    // The bypass needs both conditions set up above: the track does not keep its latency, and it
    // is armed.
    dawsession::applyKeepLatency (*edit);
    EXPECT_FALSE (quarter->isEnabled());
    EXPECT_TRUE (marked());

    // On for the render: its quarter level is in the samples; off and marked afterwards.
    EXPECT_FLOAT_EQ (renderedLevel(), 0.125f);
    EXPECT_FALSE (quarter->isEnabled());
    EXPECT_TRUE (marked());

    // Keeping the latency again (the property removed) gives the plug-in back.
    dawsession::setTrackKeepsLatency (track (0), true, nullptr);
    EXPECT_FALSE (track (0).state.hasProperty (dawsession::keepLatencyProp));
    // Changing the track's setting does not by itself switch the plug-in here; the rule is applied
    // again to bring it back.
    dawsession::applyKeepLatency (*edit);
    EXPECT_TRUE (quarter->isEnabled());
    EXPECT_FALSE (marked());
}

TEST_F (DawRenderLatencyRule, APlugInTheUserSwitchedOffStaysOff)
{
    dawsession::setTrackKeepsLatency (track (0), false, nullptr);
    arm();
    // Switched off before the rule runs, so the rule finds nothing to bypass and leaves no mark.
    // The mark is what tells its own bypass from the user's.
    quarter->setEnabled (false);
    dawsession::applyKeepLatency (*edit);
    EXPECT_FALSE (marked());

    // 0.5 is the tone without the plug-in; with it the level would be 0.5 * 0.25 = 0.125, as in
    // the test above. The render switches on only what the rule had switched off.
    EXPECT_FLOAT_EQ (renderedLevel(), 0.5f);
    EXPECT_FALSE (quarter->isEnabled());
    EXPECT_FALSE (marked());
}

TEST_F (DawRenderLatencyRule, NestedLiftsGiveTheBypassBackAtTheLastEnd)
{
    dawsession::setTrackKeepsLatency (track (0), false, nullptr);
    arm();
    dawsession::applyKeepLatency (*edit);

    // Held by pointer next to a scoped inner lift. The inner one's end must not bring the bypass
    // back while this one is still open.
    auto outer = std::make_unique<dawsession::KeepLatencyLift> (*edit);
    EXPECT_TRUE (quarter->isEnabled());
    {
        dawsession::KeepLatencyLift inner (*edit);
        EXPECT_TRUE (quarter->isEnabled());
    }
    EXPECT_TRUE (quarter->isEnabled()) << "the outer lift still holds";
    outer->end (true);
    EXPECT_FALSE (quarter->isEnabled());
    EXPECT_TRUE (marked());
}

TEST_F (DawRenderLatencyRule, TheFrameCountsRendersAndSkipsMutedTracks)
{
    EXPECT_TRUE (behaviour->shouldProcessMutedTracks());
    {
        // The frame raises the behaviour's count for its lifetime, and muted tracks are skipped
        // while it is above zero. Leaving the scope must bring the count back to 0, or later
        // playback would skip them as well.
        dawsession::ScopedDetachedRender outer (*engine, *edit);
        EXPECT_EQ (behaviour->detachedRenders.load(), 1);
        EXPECT_FALSE (behaviour->shouldProcessMutedTracks());
        EXPECT_NE (outer.renderStatus, nullptr);
        EXPECT_NE (outer.latencyLift, nullptr);
    }
    EXPECT_EQ (behaviour->detachedRenders.load(), 0);
    EXPECT_TRUE (behaviour->shouldProcessMutedTracks());
}
