// The browser's sample preview: raw or tempo-matched playback and its states, the renderer on
// generated files, the preview strip's zones, tooltips and painting, and the cue toggle.
#include "daw/content/FileBrowserPanel.h"
#include "daw/content/PreviewRender.h"
#include "daw/look/PelPalette.h"
#include "daw/session/DawNameTempoKey.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>
#include <memory>

namespace browser_preview_tests
{
    // Shared by the generated files and the transport's prepareToPlay, so a second of file is a
    // second of playback. The long files further down use 8000 Hz instead to stay small.
    constexpr double rate = 44100.0;

    // Holds a panel on a temporary Song folder. A test starts playback through preview or
    // clickStrip, waits with settle until the render results are in, then reads the panel's state
    // or pulls audio with pull. As no device runs, the playhead moves only when a test pulls a
    // block.
    class AppBrowserPreview : public qtest::TempHomeTest
    {
    public:
        void SetUp() override
        {
            qtest::TempHomeTest::SetUp();
            folder = folderInHome ("Song");
            p = std::make_unique<FileBrowserPanel> (folder);
            p->setBounds (0, 0, 260, 600);
            p->bindPreviewTo (devices);
            // No sound card here: the test pulls the player's audio by hand.
            p->previewTransport.prepareToPlay (512, rate);
            // Reads the member at call time, so a test changes the song's tempo by assigning song
            // before the next click.
            p->songTempo = [this] { return song; };
            // The tempo comes from the file name alone: "Loop 120bpm.wav" is a loop at 120, while
            // "Pad.wav" carries no tempo and has nothing to match.
            p->bpmForFile = [] (const juce::File& f, double) { return dawsession::bpmFromFilename (f.getFileName()); };
            // Wraps the real renderer to count finished renders. The count also rises when the
            // renderer answers null, so settle does not hang on a refused render.
            p->renderPreview = [this] (const juce::File& f, double b, double s, double semis, double& out,
                                       const std::function<bool()>& stale)
            {
                auto buffer = dawsession::renderBrowserPreview (f, b, s, semis, out, stale);
                ++rendersDone;
                return buffer;
            };
        }

        void TearDown() override
        {
            // Renders still running hand their results to a panel that is gone.
            qtest::sleepUntil ([this] { return rendersDone.load() >= p->previewRendersStarted; }, 20000);
            // The panel goes before the base class tears down the home folder it was opened on.
            // The wait above has to come first, as it reads the panel's counter and the render
            // callback writes to this fixture.
            p.reset();
            qtest::TempHomeTest::TearDown();
        }

        juce::File wav (const juce::String& name, double seconds, int channels = 2, double hz = 220.0)
        {
            auto f = folder.getChildFile (name);
            // EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that
            // returns a value. A failed write is reported and the test goes on.
            EXPECT_TRUE (qtest::audio::write (f, qtest::audio::sine (hz, 0.5f, seconds, rate, channels), rate, 16));
            return f;
        }

        /** Waits until every render started has finished and its result reached the panel. */
        void settle()
        {
            // The count rises inside the render callback, before the panel has dealt with the
            // returned buffer. The count alone therefore does not show that the result has
            // arrived, and a round through the message thread follows.
            ASSERT_TRUE (qtest::pumpUntil ([this] { return rendersDone.load() >= p->previewRendersStarted; }, 20000));
            ASSERT_TRUE (qtest::runOnMessageThread ([] {}));
        }

        /** Pulls one block from the player's transport; answers its peak. */
        float pull (int frames = 512)
        {
            juce::AudioBuffer<float> block (2, frames);
            juce::AudioSourceChannelInfo info (block);
            // Moves the playhead by the block's length: 512 frames are about 12 ms at 44100 Hz.
            // Position checks have to come before a pull.
            p->previewTransport.getNextAudioBlock (info);
            return block.getMagnitude (0, frames);
        }

        /** A press on the strip at a point. */
        void clickStrip (int x, int y)
        {
            auto& c = p->previewStrip;
            const auto now = juce::Time::getCurrentTime();
            const juce::Point<float> at ((float) x, (float) y);
            // Calls the handler directly, so the strip needs no window on screen. The point is in
            // the strip's own coordinates, and the press position equals the current one, which
            // makes it a plain click without a drag.
            c.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                           juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now,
                                           1, false));
        }

        double fractionPlayed() const
        {
            const double length = p->previewTransport.getLengthInSeconds();
            // Without a length there is nothing to divide by. The answer -1 lies outside 0 to 1,
            // so it fails a comparison with an expected position instead of passing as "at the
            // start".
            return length > 0.0 ? p->previewTransport.getCurrentPosition() / length : -1.0;
        }

        juce::File folder;
        juce::AudioDeviceManager devices;
        std::unique_ptr<FileBrowserPanel> p;
        // At 100, a loop tagged 120 plays 120 / 100 = 1.2 times as long.
        double song = 100.0;
        // Atomic because renders raise it while the test's thread polls it.
        std::atomic<int> rendersDone { 0 };
    };

    /** The strongest frequency of a channel (an FFT of its first 2^15 samples). */
    double strongestHz (const juce::AudioBuffer<float>& b, double sampleRate)
    {
        // 32768 samples at 44100 Hz give bins about 1.35 Hz wide, which sets how exact the answer
        // can be.
        constexpr int order = 15, size = 1 << order;
        juce::dsp::FFT fft (order);
        // Twice the transform's size, since JUCE's frequency-only transform uses the second half
        // as working space. The zeros also pad a buffer shorter than 2^15 samples.
        std::vector<float> data (2 * size, 0.0f);

        // The Hann window fades both ends to zero, so a tone that does not fit a whole number of
        // periods spreads less into the neighbouring bins.
        for (int i = 0; i < size && i < b.getNumSamples(); ++i)
            data[(size_t) i] = b.getSample (0, i) * (0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / size));

        fft.performFrequencyOnlyForwardTransform (data.data());
        int best = 1;

        // Leaves out bin 0, the constant offset, and stops below half the sample rate, where the
        // magnitudes of a real signal begin to mirror.
        for (int i = 1; i < size / 2; ++i)
            if (data[(size_t) i] > data[(size_t) best])
                best = i;

        // Turns the bin into hertz: bin 654 is 654 * 44100 / 32768, about 880.2 Hz.
        return best * sampleRate / size;
    }

    /** Sample positions where the channel rises above the threshold after a quiet stretch. */
    std::vector<int> onsets (const juce::AudioBuffer<float>& b, float threshold, int quiet)
    {
        std::vector<int> at;
        // Starts a full quiet stretch before the buffer, so a click on sample 0 still counts as an
        // onset.
        int last = -quiet;

        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            if (std::abs (b.getSample (0, i)) >= threshold)
            {
                if (i - last >= quiet)
                    at.push_back (i);

                // Moves on with each loud sample, not just with onsets. The quiet stretch is thus
                // measured from the end of the last sound, and a click that rings on stays one
                // onset.
                last = i;
            }
        }

        return at;
    }
}

using namespace browser_preview_tests;

TEST_F (AppBrowserPreview, PreviewStatesFollowClicksRendersAndTheEnd)
{
    const auto loop = wav ("Loop 120bpm.wav", 2.0);
    const auto plain = wav ("Pad.wav", 1.0);

    struct Case
    {
        const char* name;
        std::function<void (AppBrowserPreview&)> act;
        const juce::File* playing;     // what auditioningFile answers afterwards (null: nothing)
        bool rendered;                 // plays from a rendered buffer
        int rendersStarted;
        double fraction;               // where it plays, -1 unchecked
    };

    // The lambda keeps a reference to the file, so it may only be given files that outlive the
    // cases, as loop and plain do. The second argument is false for a row click, which toggles a
    // playing file; the last is the start fraction, with -1 for none given.
    auto click = [] (const juce::File& f) { return [&f] (AppBrowserPreview& t) { t.p->preview (f, false, 0.0, 1.0f, -1.0); }; };

    // The column of started renders counts jobs, not buffers. At 120.03 a render is started, the
    // renderer answers null because the tempos are nearly equal, and the panel falls back to the
    // raw file: one render, yet not rendered. In the 40 % case the position is set while the
    // render is out and applies once it plays.
    const Case cases[] = {
        { "a click with cue on plays the file, tempo-matched", click (loop), &loop, true, 1, 0.0 },
        { "a second click on the playing row stops it",
          [&] (AppBrowserPreview& t) { click (loop) (t); t.settle(); click (loop) (t); }, nullptr, false, 1, -1 },
        { "a click during the render stops it and its result is dropped",
          [&] (AppBrowserPreview& t) { click (loop) (t); click (loop) (t); t.settle(); }, nullptr, false, 1, -1 },
        { "a loop tagged 120 in a song at 120.03 plays raw",
          [&] (AppBrowserPreview& t) { t.song = 120.03; click (loop) (t); }, &loop, false, 1, 0.0 },
        { "RAW with no transposition plays raw at once, no render",
          [&] (AppBrowserPreview& t) { t.p->rawPreview = true; click (loop) (t); }, &loop, false, 0, 0.0 },
        { "RAW with a transposition still renders",
          [&] (AppBrowserPreview& t) { t.p->rawPreview = true; t.p->preview (loop, true, 3.0, 1.0f, -1.0); }, &loop, true, 1, 0.0 },
        { "a file without a tempo plays raw",
          click (plain), &plain, false, 0, 0.0 },
        { "the wave zone at 40 % during a render starts the render there",
          [&] (AppBrowserPreview& t) { click (loop) (t); t.p->seekPreview (0.4); }, &loop, true, 1, 0.4 },
        { "seeking while playing moves the playhead",
          [&] (AppBrowserPreview& t) { click (plain) (t); t.p->seekPreview (0.7); }, &plain, false, 0, 0.7 },
        { "a start fraction of 1.5 starts at the end",
          [&] (AppBrowserPreview& t) { t.p->preview (plain, true, 0.0, 1.0f, 1.5); }, &plain, false, 0, 1.0 },
        { "a start fraction of -1 starts at 0",
          [&] (AppBrowserPreview& t) { t.p->preview (plain, true, 0.0, 1.0f, -1.0); }, &plain, false, 0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one panel, so the playback, the mode and the tempo that an earlier case
        // changed go back to their defaults here.
        p->stopPreview();
        p->rawPreview = false;
        song = 100.0;
        // The panel's counter runs on over all cases, so each case is judged by the difference.
        const int before = p->previewRendersStarted;
        c.act (*this);
        settle();

        EXPECT_EQ (p->auditioningFile(), c.playing != nullptr ? *c.playing : juce::File());
        EXPECT_EQ (p->previewRendersStarted - before, c.rendersStarted);
        EXPECT_FALSE (p->auditionPending (loop));

        if (c.playing != nullptr)
        {
            EXPECT_EQ (p->renderedBuffer != nullptr, c.rendered);
            EXPECT_EQ (p->treeList.playingFile, *c.playing);

            if (c.fraction >= 0.0)
                EXPECT_NEAR (fractionPlayed(), c.fraction, 0.01);

            // Comes after the position check because pulling moves the playhead. A case that
            // starts at the end has no sound left to pull.
            if (c.fraction < 0.99)
                EXPECT_GT (pull(), 0.05f) << "the player sounds";
        }
        else
        {
            EXPECT_EQ (p->treeList.playingFile, juce::File());
        }
    }

    // The rendered loop lasts 1.2 times as long (120 bpm in a song at 100).
    p->stopPreview();
    click (loop) (*this);
    settle();
    ASSERT_NE (p->renderedBuffer, nullptr);
    // 2.0 s * 120 / 100 = 2.4 s.
    EXPECT_NEAR (p->previewTransport.getLengthInSeconds(), 2.4, 0.1);
}

TEST_F (AppBrowserPreview, CueOffShowsOnlyAndTheStripPlaysTheSelectedFile)
{
    const auto f = wav ("Keys.wav", 1.0);
    p->setCueOn (false);
    p->preview (f, false, 0.0, 1.0f, -1.0);
    EXPECT_EQ (p->stripFile, f);
    EXPECT_EQ (p->auditioningFile(), juce::File());
    EXPECT_TRUE (p->previewStrip.isVisible()) << "the strip shows the selected file on the Samples tab";

    // The strip's play zone plays it anyway.
    p->previewStrip.setBounds (0, 0, 200, 34);
    // With the bounds set to 200 by 34, x = 10 falls into the play zone at the left end of the
    // strip.
    clickStrip (10, 10);
    settle();
    EXPECT_EQ (p->auditioningFile(), f);

    // A missing file changes nothing, not even the strip.
    p->preview (folder.getChildFile ("gone.wav"), true, 0.0, 1.0f, -1.0);
    EXPECT_EQ (p->stripFile, f);
    EXPECT_EQ (p->auditioningFile(), f);

    // Switching the cue on and off again: off stops what plays.
    p->cueButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (p->auditioningFile(), f);
    // The synchronous notification runs the button's handler before the call returns, so the next
    // line can check the result without pumping messages.
    p->cueButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (p->auditioningFile(), juce::File());
    // The cue state is mirrored in three lists, and one left behind would fail this.
    EXPECT_FALSE (p->searchList.cueOn || p->treeList.cueOn || p->libraryList.cueOn);
}

TEST_F (AppBrowserPreview, RawSwitchRestartsAPlayingPreviewInTheNewModeAndTheEndClearsTheMarks)
{
    const auto loop = wav ("Beat 120bpm.wav", 1.0);
    p->previewStrip.setBounds (0, 0, 200, 34);

    // Nothing plays: only the flag changes.
    const auto raw = [this] { clickStrip (p->previewStrip.getWidth() - 10, 10); };
    // Presses at x = 190 of 200, inside the RAW zone.
    raw();
    EXPECT_TRUE (p->rawPreview);
    EXPECT_EQ (p->auditioningFile(), juce::File());
    raw();
    EXPECT_FALSE (p->rawPreview);

    // Playing tempo-matched from the middle, RAW restarts it raw from its beginning.
    p->preview (loop, true, 0.0, 1.0f, 0.5);
    settle();
    ASSERT_NE (p->renderedBuffer, nullptr);
    EXPECT_NEAR (fractionPlayed(), 0.5, 0.01);
    raw();
    settle();
    EXPECT_TRUE (p->rawPreview);
    EXPECT_EQ (p->auditioningFile(), loop);
    // The raw source replaces the rendered buffer, and the earlier position of one half is not
    // carried over.
    EXPECT_EQ (p->renderedBuffer, nullptr);
    EXPECT_NE (p->rawSource, nullptr);
    EXPECT_NEAR (fractionPlayed(), 0.0, 0.01);

    // At the end of the file the transport stops itself: the marks clear. So it does at the
    // end of a rendered preview.
    for (const bool rendered : { false, true })
    {
        SCOPED_TRACE (rendered ? "rendered" : "raw");

        // The raw pass uses the preview still playing from the steps above. The rendered pass has
        // to leave RAW mode first, or the loop would play without a render.
        if (rendered)
        {
            p->rawPreview = false;
            p->stopPreview();
            // Starting at 0.9 of the 1.2 s render leaves about 0.12 s, some six blocks of 1024.
            // The raw pass plays a whole second, about 44 blocks, so 200 pulls are enough for
            // both.
            p->preview (loop, true, 0.0, 1.0f, 0.9);
            settle();
            ASSERT_NE (p->renderedBuffer, nullptr);
        }

        EXPECT_EQ (p->searchList.playingFile, loop);
        for (int i = 0; i < 200 && p->previewTransport.isPlaying(); ++i)
            pull (1024);
        EXPECT_FALSE (p->previewTransport.isPlaying());
        // The transport reports its end through an asynchronous change message, so the marks clear
        // only once the message loop has run.
        ASSERT_TRUE (qtest::pumpUntil ([this] { return p->treeList.playingFile == juce::File(); }, 3000));
        EXPECT_EQ (p->searchList.playingFile, juce::File());
        EXPECT_EQ (p->auditioningFile(), juce::File());
        EXPECT_EQ (p->playingFile, loop) << "the name stays; auditioningFile answers empty";
    }
}

TEST_F (AppBrowserPreview, WithoutADeviceTheStripUpdatesAndNothingPlays)
{
    const auto f = wav ("Lead.wav", 1.0);
    // Undoes the binding from SetUp. The file still reaches the strip, but nothing plays or stays
    // pending.
    p->unbindPreview();
    p->preview (f, true, 0.0, 1.0f, -1.0);
    EXPECT_EQ (p->stripFile, f);
    EXPECT_EQ (p->auditioningFile(), juce::File());
    EXPECT_FALSE (p->auditionPending (f));
    EXPECT_FALSE (p->playerAttached);
}

//==============================================================================
TEST_F (AppBrowserPreview, RendererStretchesTransposesAndRefuses)
{
    // Clicks one beat apart at 120 bpm, in a song at 100: ratio 1.2.
    std::vector<juce::int64> beats;
    // Places clicks at samples 1000, 23050, 45100 and 67150. The offset keeps the first one away
    // from the very start of the file.
    for (int i = 0; i < 4; ++i)
        beats.push_back ((juce::int64) (i * 0.5 * rate) + 1000);

    const auto clicksFile = folder.getChildFile ("clicks.wav");
    ASSERT_TRUE (qtest::audio::write (clicksFile, qtest::audio::clicks (beats, 0.9f, (juce::int64) (2.0 * rate)), rate, 24));
    double out = 0.0;
    auto stretched = dawsession::renderBrowserPreview (clicksFile, 120.0, 100.0, 0.0, out);
    ASSERT_NE (stretched, nullptr);
    EXPECT_EQ (out, rate);
    EXPECT_NEAR (stretched->getNumSamples() / rate, 2.4, 0.08);

    // Asks for 0.2 s of quiet between onsets, well below the expected 0.6 s, so the ringing of one
    // click is not taken for the next beat.
    const auto found = onsets (*stretched, 0.2f, (int) (0.2 * rate));
    ASSERT_GE (found.size(), 4u);
    // Compares distances between clicks, 0.5 s * 1.2 = 0.6 s, so a constant delay added by the
    // stretching does not matter.
    for (size_t i = 1; i < 4; ++i)
        EXPECT_NEAR ((found[i] - found[i - 1]) / rate, 0.6, 0.012) << i;

    // A 440 Hz tone an octave up: 880 Hz, as long as it went in.
    const auto tone = wav ("tone.wav", 2.0, 2, 440.0);
    // A file tempo of 0 means unknown, so the length stays and only the pitch moves: 12 semitones
    // double 440 Hz.
    auto up = dawsession::renderBrowserPreview (tone, 0.0, 100.0, 12.0, out);
    ASSERT_NE (up, nullptr);
    EXPECT_NEAR (strongestHz (*up, rate), 880.0, 3.0);
    EXPECT_NEAR (up->getNumSamples() / rate, 2.0, 0.08);

    // A mono file renders into two identical channels.
    const auto mono = wav ("mono.wav", 1.0, 1, 330.0);
    auto both = dawsession::renderBrowserPreview (mono, 0.0, 0.0, 5.0, out);
    ASSERT_NE (both, nullptr);
    ASSERT_EQ (both->getNumChannels(), 2);
    // Checked before the comparison, since two silent channels would be equal as well.
    EXPECT_GT (both->getMagnitude (0, 0, both->getNumSamples()), 0.1f);
    for (int i = 0; i < both->getNumSamples(); i += 97)
        ASSERT_EQ (both->getSample (0, i), both->getSample (1, i)) << i;

    // Nothing to change, too long, or stale: no buffer.
    EXPECT_EQ (dawsession::renderBrowserPreview (tone, 0.0, 100.0, 0.0, out), nullptr);
    // The ratio differs from 1 by about 0.025 %, which the renderer treats as no change.
    EXPECT_EQ (dawsession::renderBrowserPreview (tone, 120.0, 120.03, 0.0, out), nullptr);
    const auto longFile = folder.getChildFile ("long 120bpm.wav");
    ASSERT_TRUE (qtest::audio::write (longFile, qtest::audio::silence (61.0, 8000.0, 1), 8000.0, 16));
    // The tempos alone would call for a ratio of 1.2, as for the clicks above, so it is the 61 s
    // length that makes the renderer refuse.
    EXPECT_EQ (dawsession::renderBrowserPreview (longFile, 120.0, 100.0, 0.0, out), nullptr);
    // The same call as the octave render that succeeded, except that the check reports it stale.
    EXPECT_EQ (dawsession::renderBrowserPreview (tone, 0.0, 100.0, 12.0, out, [] { return true; }), nullptr);
}

TEST_F (AppBrowserPreview, ALongTaggedLoopPlaysRaw)
{
    const auto f = folder.getChildFile ("Long 120bpm.wav");
    ASSERT_TRUE (qtest::audio::write (f, qtest::audio::sine (200.0, 0.5f, 90.0, 8000.0, 1), 8000.0, 16));
    p->preview (f, false, 0.0, 1.0f, -1.0);
    settle();
    // The panel does start a render. The renderer refuses the 90 s file, and the raw source takes
    // over.
    EXPECT_EQ (p->previewRendersStarted, 1);
    EXPECT_EQ (p->auditioningFile(), f);
    EXPECT_EQ (p->renderedBuffer, nullptr);
    EXPECT_NE (p->rawSource, nullptr);
}

//==============================================================================
TEST_F (AppBrowserPreview, StripZonesTooltipsAndPlayhead)
{
    using Zone = FileBrowserPanel::PreviewZone;
    auto& s = p->previewStrip;
    s.setBounds (0, 0, 200, 34);

    struct Pt { int x, y; Zone zone; };
    // Pairs of points on both sides of each edge. Play covers x 0 to 23 and RAW x 166 to 199, both
    // down to y 32; the wave lies between them from y 5 to 29. Points in the gaps or outside the
    // strip belong to no zone.
    const Pt points[] = {
        { 0, 0, Zone::play }, { 23, 32, Zone::play }, { 24, 0, Zone::none }, { 10, 33, Zone::none },
        { 166, 0, Zone::raw }, { 199, 32, Zone::raw }, { 165, 4, Zone::none }, { 199, 33, Zone::none },
        { 24, 5, Zone::wave }, { 165, 29, Zone::wave }, { 100, 30, Zone::none }, { 100, 2, Zone::none },
        { 100, 17, Zone::wave }, { 200, 10, Zone::none }, { -1, 10, Zone::none },
    };

    for (const auto& pt : points)
        EXPECT_EQ (s.zoneAt ({ pt.x, pt.y }), pt.zone) << pt.x << "," << pt.y;

    // Built from UTF-8 bytes because juce::String's plain char constructor expects ASCII text.
    const auto dash = juce::String::fromUTF8 ("\xe2\x80\x94");
    EXPECT_EQ (s.tooltipAt ({ 100, 17 }), "Click anywhere in the waveform to preview from that point.");
    EXPECT_EQ (s.tooltipAt ({ 180, 10 }), "RAW " + dash + " preview the file at its own tempo.\n"
                                           "Off (the default), a tagged loop is time-stretched to the song's tempo before you hear it.");
    EXPECT_EQ (s.tooltipAt ({ 10, 10 }), "Play the selected sample\nPreviews it through the cue, whether or not Cue is on.");
    EXPECT_EQ (s.tooltipAt ({ 100, 2 }), juce::String());

    const auto f = wav ("Strip.wav", 2.0);
    // The name has no tempo, so the file plays raw at once. No audio is pulled in this test, which
    // keeps the playhead at exactly one half for the pixel check.
    p->preview (f, true, 0.0, 1.0f, 0.5);
    settle();
    ASSERT_EQ (p->auditioningFile(), f);
    EXPECT_EQ (s.tooltipAt ({ 10, 10 }), "Stop the preview");
    // The thumbnail loads in the background, so the test waits to paint the strip with a complete
    // waveform.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return p->thumbnail->isFullyLoaded(); }, 5000));

    // The playhead: the well's left + half its width.
    juce::Image image (juce::Image::ARGB, 200, 34, true);
    {
        juce::Graphics g (image);
        s.paintEntireComponent (g, true);
    }
    const auto well = s.waveArea();
    const int column = well.getX() + (int) (0.5 * well.getWidth());
    // The alpha is set to full on the pixel read, so the comparison is about colour alone.
    EXPECT_EQ (image.getPixelAt (column, well.getCentreY() - 6).withAlpha (1.0f), PelPalette::accent);
    EXPECT_NE (image.getPixelAt (column + 12, 2).withAlpha (1.0f), PelPalette::accent) << "no playhead outside the well";
    EXPECT_TRUE (s.isTimerRunning()) << "30 Hz while playing";

    // The play zone while playing stops it; the square is gone.
    clickStrip (10, 10);
    EXPECT_EQ (p->auditioningFile(), juce::File());
}
