// The audio clip editor panel on a session window's clip: its layout, the value cells and keys
// with what they send, the wave pane's picture, ruler and info line, the peak jobs and their
// serials, and the window's wiring of the panel to the clip commands. (The commands the
// panel's edits become, the key match's root note among them, are tested headless:
// tests/core/CoreClipEditorOpsTests.cpp.)
#include "tests/app/AppTransportWindowFixture.h"

#include "daw/clipeditor/AudioClipView.h"
#include "daw/look/PelPalette.h"
#include "daw/snapshot/ArrangeRows.h"
#include "tests/support/X11.h"

namespace te = tracktion::engine;

namespace appclipeditor_detail
{
    // Event and originator are both `c`, so the points are in the component's own coordinates. The
    // last argument marks the event as dragged only when `at` differs from `down`, so a release at
    // the press point counts as a plain click.
    juce::MouseEvent clipMouseAt (juce::Component& c, juce::Point<float> at, juce::Point<float> down, juce::ModifierKeys mods = {})
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, 1,
                                 at != down);
    }

    // One call of a panel's onEdit. `same` is false for the first value of a gesture and true for
    // the later values of that gesture; `atMs` is the millisecond counter when the call came in.
    struct Sent { juce::String key; juce::var value; bool same; juce::uint32 atMs; };

    // Paints the component with its children into a cleared image. The size is at least 1 x 1, so
    // a component without a size still gives a valid image.
    juce::Image clipRender (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, std::max (1, c.getWidth()), std::max (1, c.getHeight()), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }
}

using appclipeditor_detail::clipMouseAt;
using appclipeditor_detail::Sent;

// Most tests use a panel of their own whose edits only land in `sent`, so the clip keeps its
// values. The last three open the window's own panel, where an edit runs a clip command and
// changes the clip.
class AppClipEditor : public AppTransportWindowFixture
{
protected:
    // The fixture's clip has to be an audio clip: the cast is dereferenced without a check.
    te::AudioClipBase& audio()    { return *dynamic_cast<te::AudioClipBase*> (clip); }

    /** A panel of its own on the fixture's clip that records what it sends. */
    std::unique_ptr<AudioClipView> panelOnClip (int width = 900, int height = 260)
    {
        // The callback captures the fixture and leaves the clip alone, so a cell refreshed from
        // the clip goes back to the clip's value, whatever was sent.
        auto panel = std::make_unique<AudioClipView> (edit(), audio());
        panel->setSize (width, height);
        panel->onEdit = [this] (const juce::String& key, const juce::var& value, bool same)
        {
            // The time is taken inside the callback, so the gaps between sends can be measured
            // afterwards.
            sent.push_back ({ key, value, same, juce::Time::getMillisecondCounter() });
            return answer;
        };
        return panel;
    }

    /** Waits until the pane has the result of its newest request. */
    static bool waitForPeaks (AudioClipView::WavePane& pane)
    {
        // Results arrive through the message loop, so the wait has to pump it. A file that can't
        // be read ends the loading too, so true doesn't mean there is a picture.
        return qtest::pumpUntil ([&pane] { return ! pane.loading; }, 20000);
    }

    // Writes a sine that peaks at 0.5. It uses EXPECT because the fatal ASSERT macros only work in
    // functions that return void.
    juce::File writeWav (const char* name, int channels, double seconds, double rate = 48000.0)
    {
        auto file = home().getChildFile (name);
        EXPECT_TRUE (qtest::audio::write (file, qtest::audio::sine (330.0, 0.5f, seconds, rate, channels), rate));
        return file;
    }

    // What the panels sent, in call order; tests that build several panels clear it for each.
    std::vector<Sent> sent;
    // What onEdit returns to the panel: false plays a refused edit.
    bool answer = true;
};

//==============================================================================
TEST_F (AppClipEditor, TheColumnAndItsGapsFollowThePanelsSize)
{
    // Height 260 leaves a body of 216 and a gap of 26 / 5 = 5; height 320 leaves 276, and 86 / 5 =
    // 17 is cut to 12. Heights 248 and 249 lie on either side of the 205 limit, and both give 3.
    // The column runs from 210 to 280, with the 900 wide panel in between at 220.
    struct Case { int width, height, column, gap; };
    // The body is the height less 44: below 205 every gap is 3, above it (body − 190) / 5 up to 12.
    const Case cases[] { { 800, 240, 210, 3 }, { 1200, 240, 280, 3 }, { 860, 248, 210, 3 }, { 861, 249, 210, 3 }, { 1200, 260, 280, 5 },
                         { 900, 320, 220, 12 } };

    for (const auto& c : cases)
    {
        auto panel = panelOnClip (c.width, c.height);
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        EXPECT_EQ (panel->transposeCell.getWidth(), c.column);
        EXPECT_EQ (panel->transposeCell.getRight(), c.width - 10);
        // The separator stands in the middle of the 12 pixels between pane and column. At width
        // 900 the pane ends at 658, the separator is at 664 and the column starts at 670.
        EXPECT_EQ (panel->separatorX, c.width - 10 - c.column - 6);
        // The follow key belongs to the cell above it, so its gap stops at 6 where the gaps
        // between groups grow to 12.
        EXPECT_EQ (panel->followKey.getY() - panel->transposeCell.getBottom(), std::min (c.gap, 6));
        EXPECT_EQ (panel->levelCaption.getY() - panel->followKey.getBottom(), c.gap);
        EXPECT_EQ (panel->timeCaption.getY() - panel->gainCell.getBottom(), c.gap);
        EXPECT_EQ (panel->wavePane->getX(), 10);
        EXPECT_EQ (panel->wavePane->getY(), 36);
        // The pane takes what the column and the 10 pixel margins leave, less 12: at width 900
        // that is 10 + 660 - 12 = 658.
        EXPECT_EQ (panel->wavePane->getRight(), 10 + (c.width - 20 - c.column) - 12);
        EXPECT_EQ (panel->closeButton.getBounds(), juce::Rectangle<int> (c.width - 19, 6, 16, 16));
    }

    auto panel = panelOnClip();
    EXPECT_EQ (panel->closeButton.getTooltip(), "Close\nGives the mixer band back.");
    EXPECT_EQ (panel->transposeCell.getTitle(), "Transpose");
    EXPECT_EQ (panel->gainCell.getTitle(), "Gain");
    EXPECT_EQ (panel->matchKey.getTitle(), "Match Key");
}

TEST_F (AppClipEditor, ValuesReadAsSemitonesAndDecibels)
{
    // Whole semitones have no decimals and others have two. 0.004 rounds to zero and loses both
    // its sign and its decimals.
    const std::pair<double, const char*> semitones[] { { 3.0, "+3 st" }, { -2.5, "-2.50 st" }, { 0.0, "0 st" }, { 7.256, "+7.26 st" },
                                                       { 0.004, "0 st" }, { -12.0, "-12 st" } };
    // Decibels keep one decimal even when whole, and zero has no sign.
    const std::pair<double, const char*> decibels[] { { 1.5, "+1.5 dB" }, { -3.0, "-3.0 dB" }, { 0.0, "0.0 dB" }, { 24.0, "+24.0 dB" } };

    for (auto [v, text] : semitones)
        EXPECT_EQ (AudioClipView::semitoneText (v), text) << v;

    for (auto [v, text] : decibels)
        EXPECT_EQ (AudioClipView::decibelText (v), text) << v;
}

TEST_F (AppClipEditor, TransposeDragsInSemitonesOrCents)
{
    // Six pixels are one step, and up is positive: a semitone, or a cent with shift. 6000 pixels
    // would be 1000 semitones, so those two cases show the limits of +48 and -48.
    struct Case { float dy; bool shift; double expected; };
    const Case cases[] { { -6.0f, false, 1.0 }, { -6.0f, true, 0.01 }, { 12.0f, false, -2.0 }, { -6000.0f, false, 48.0 }, { 6000.0f, false, -48.0 } };

    for (const auto& c : cases)
    {
        // A new panel for each case starts from the clip's 0, so `expected` is the whole distance
        // of the drag.
        auto panel = panelOnClip();
        sent.clear();
        auto& cell = panel->transposeCell;
        const auto mods = c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
        const juce::Point<float> down (20.0f, 20.0f), to (20.0f, 20.0f + c.dy);
        cell.mouseDown (clipMouseAt (cell, down, down, mods));
        cell.mouseDrag (clipMouseAt (cell, to, down, mods));
        cell.mouseUp (clipMouseAt (cell, to, down, mods));
        EXPECT_NEAR (cell.value, c.expected, 1.0e-9) << c.dy;
        // The drag step goes out at once. The release finds the same value and adds nothing.
        ASSERT_EQ (sent.size(), 1u) << c.dy;
        EXPECT_EQ (sent[0].key, "pitch");
        EXPECT_NEAR ((double) sent[0].value, c.expected, 1.0e-9);
        EXPECT_FALSE (sent[0].same);
    }
}

TEST_F (AppClipEditor, AQuickGainDragSendsAtMostEvery40MsAndTheFinalValue)
{
    // Six pixels up are +0.5 dB here, so the ten steps below end 60 pixels above the press at +5.0
    // dB.
    auto panel = panelOnClip();
    auto& cell = panel->gainCell;
    const juce::Point<float> down (20.0f, 20.0f);
    cell.mouseDown (clipMouseAt (cell, down, down));

    // The steps follow each other without a pause, so how many are held back depends on the
    // machine's speed. The checks below therefore bound the gaps and not the count.
    for (int i = 1; i <= 10; ++i)
        cell.mouseDrag (clipMouseAt (cell, { 20.0f, 20.0f - 6.0f * (float) i }, down));

    // The first step went out; every further value of the drag came at least 40 ms later.
    ASSERT_GE (sent.size(), 1u);
    EXPECT_NEAR ((double) sent[0].value, 0.5, 1.0e-9);
    EXPECT_FALSE (sent[0].same);

    for (size_t i = 1; i < sent.size(); ++i)
    {
        // The difference is unsigned, so it stays right even if the millisecond counter wraps
        // between two sends.
        EXPECT_GE (sent[i].atMs - sent[i - 1].atMs, AudioClipView::ValueCell::sendIntervalMs) << i;
        EXPECT_TRUE (sent[i].same);
    }

    // The release sends the final value when the last step was held back.
    const auto beforeRelease = sent.size();
    // The release is at the last step's place, 60 pixels above the press. If that step was already
    // sent, the release adds nothing, hence "at most one more".
    cell.mouseUp (clipMouseAt (cell, { 20.0f, -40.0f }, down));
    EXPECT_NEAR ((double) sent.back().value, 5.0, 1.0e-9);
    EXPECT_LE (sent.size(), beforeRelease + 1);
    // The final value still belongs to the drag, whether a step or the release sent it.
    EXPECT_TRUE (sent.back().same);

    // A release without movement sends nothing.
    sent.clear();
    cell.mouseDown (clipMouseAt (cell, down, down));
    cell.mouseUp (clipMouseAt (cell, down, down));
    EXPECT_TRUE (sent.empty());
}

TEST_F (AppClipEditor, TypingSendsTheTypedValue)
{
    // 7.256 is sent in full and only its text is rounded. Text that is no number counts as 0 and
    // is sent all the same, and 99 stops at the limit of 48.
    const std::tuple<const char*, double, const char*> cases[] { { "7.256", 7.256, "+7.26 st" }, { "abc", 0.0, "0 st" }, { "99", 48.0, "+48 st" } };

    for (auto [typed, value, shown] : cases)
    {
        auto panel = panelOnClip();
        sent.clear();
        auto& cell = panel->transposeCell;
        cell.openEditor();
        ASSERT_NE (cell.editor, nullptr);
        cell.editor->setText (typed);
        // Committing takes the editor away and sends one value. That value is not marked `same`,
        // so it doesn't join an earlier gesture.
        cell.commitTyping();
        EXPECT_EQ (cell.editor, nullptr);
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_NEAR ((double) sent[0].value, value, 1.0e-9);
        EXPECT_FALSE (sent[0].same);
        EXPECT_EQ (cell.format (cell.value), shown);
    }
}

TEST_F (AppClipEditor, ARefusedEditEndsTheDragAndTheCellShowsTheClipAgain)
{
    auto panel = panelOnClip();
    // Set before the drag, so its very first value is refused.
    answer = false;
    auto& cell = panel->transposeCell;
    const juce::Point<float> down (20.0f, 20.0f);
    cell.mouseDown (clipMouseAt (cell, down, down));
    // Twelve pixels up are two semitones.
    cell.mouseDrag (clipMouseAt (cell, { 20.0f, 8.0f }, down));
    EXPECT_FALSE (cell.dragging);
    // The cell goes back to the clip's value only later, through the message loop. Until then it
    // still shows the refused 2.0, so this check must come before the pump.
    EXPECT_NEAR (cell.value, 2.0, 1.0e-9);
    EXPECT_TRUE (qtest::pumpUntil ([&cell] { return std::abs (cell.value) < 1.0e-9; }, 5000));
    EXPECT_NEAR (cell.value, 0.0, 1.0e-9);
}

TEST_F (AppClipEditor, KeysSendTheOppositeOfWhatTheClipHolds)
{
    // Set before the panel is built, so the warp key starts lit and its click has to send false.
    // The other three start unlit and send true.
    audio().setAutoTempo (true);
    auto panel = panelOnClip();
    EXPECT_TRUE (panel->warpKey.on);
    int matches = 0;
    panel->onMatchKey = [&matches] { ++matches; };

    // Press and release at one point, inside the key. Both are needed for a whole click.
    auto click = [] (AudioClipView::Key& key)
    {
        const juce::Point<float> at (5.0f, 5.0f);
        key.mouseDown (clipMouseAt (key, at, at));
        key.mouseUp (clipMouseAt (key, at, at));
    };

    click (panel->warpKey);
    click (panel->reverseKey);
    click (panel->followKey);
    click (panel->loopKey);

    ASSERT_EQ (sent.size(), 4u);
    // The follow key sends "auto_pitch"; the other names are those of their keys.
    const std::pair<const char*, bool> expected[] { { "warp", false }, { "reverse", true }, { "auto_pitch", true }, { "loop", true } };

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (sent[i].key, expected[i].first);
        EXPECT_EQ ((bool) sent[i].value, expected[i].second);
        EXPECT_FALSE (sent[i].same);
    }

    // The match key calls onMatchKey and not onEdit. It asks for a job and holds no state, so
    // repeated clicks each count and it never stays lit.
    for (int i = 0; i < 3; ++i)
        click (panel->matchKey);

    EXPECT_EQ (matches, 3);
    // Reading the clip back must send nothing, or each refresh would turn into an edit; the count
    // of four below confirms it.
    panel->refreshFromClip();
    EXPECT_FALSE (panel->matchKey.on);
    EXPECT_EQ (sent.size(), 4u);
}

//==============================================================================
TEST_F (AppClipEditor, TheWavePaneShowsThePeaksAndTheInfoLine)
{
    auto panel = panelOnClip();
    auto& pane = *panel->wavePane;
    // Building the panel already starts a request. This has to be checked before the loop is
    // pumped, as the result can arrive from then on.
    EXPECT_TRUE (pane.loading);
    // The length comes from the clip, so it shows before the file has been read; rate and channels
    // follow with the peaks.
    EXPECT_TRUE (panel->wavePane->infoLine().startsWith ("2.00S"));
    ASSERT_TRUE (waitForPeaks (pane));
    EXPECT_EQ (pane.peaks.channels, 2);
    EXPECT_EQ (pane.peaks.maxs[0].size(), AudioClipView::WavePane::bucketCount);
    // Two seconds are one bar, as in 4/4 at 120 BPM.
    EXPECT_EQ (pane.infoLine(), juce::String::fromUTF8 ("48.0 kHz  \xc2\xb7  STEREO  \xc2\xb7  2.00S  \xc2\xb7  1.0 BARS"));
    // The sine's peaks reach ±0.5 in both lanes.
    for (int c = 0; c < 2; ++c)
    {
        // Starting at the opposite ends lets the first bucket replace both values.
        float hi = -1.0f, lo = 1.0f;

        for (int i = 0; i < pane.peaks.maxs[(size_t) c].size(); ++i)
        {
            hi = std::max (hi, pane.peaks.maxs[(size_t) c][i]);
            lo = std::min (lo, pane.peaks.mins[(size_t) c][i]);
        }

        EXPECT_NEAR (hi, 0.5f, 0.01f);
        EXPECT_NEAR (lo, -0.5f, 0.01f);
    }

    // The pane paints the lanes in the lane colour; an unreadable file shows "no waveform".
    const auto image = appclipeditor_detail::clipRender (pane);
    // Below the top 15 rows the two lanes share the height, so a quarter of the rest is the middle
    // of the upper lane. Row 16 is at that lane's top edge, where the picture must look different.
    EXPECT_NE (image.getPixelAt (pane.getWidth() / 2, 15 + (pane.getHeight() - 15) / 4), image.getPixelAt (pane.getWidth() / 2, 16));

    // A missing file still answers the request, with zero channels. The info line then drops rate
    // and channel word but keeps 2.00S, although one second was asked for, because length and bars
    // are the clip's.
    pane.requestPeaks (home().getChildFile ("missing.wav"), 0.0, 1.0, false);
    ASSERT_TRUE (waitForPeaks (pane));
    EXPECT_EQ (pane.peaks.channels, 0);
    EXPECT_EQ (pane.infoLine(), juce::String::fromUTF8 ("2.00S  \xc2\xb7  1.0 BARS"));
}

TEST_F (AppClipEditor, ChannelCountsAndShortRanges)
{
    // `lanes` is what is drawn, at most two: the six channel file gives two lanes and reads
    // STEREO, while `fileChannels` still reports 6.
    struct Case { const char* name; int channels; double seconds; double s0, s1; int lanes; const char* word; };
    const Case cases[] {
        { "mono.wav", 1, 1.0, 0.0, 1.0, 1, "MONO" },
        { "six.wav", 6, 1.0, 0.0, 1.0, 2, "STEREO" },
        { "short.wav", 2, 1.0, 0.5, 0.5 + 1000.0 / 48000.0, 2, "STEREO" },   // 1000 samples
    };

    for (const auto& c : cases)
    {
        const auto file = writeWav (c.name, c.channels, c.seconds);
        AudioClipView::WavePane::Peaks peaks;
        double rate = 0;
        int fileChannels = 0;
        // Read directly first, so a wrong count here is the reader's and not the pane's.
        ASSERT_TRUE (AudioClipView::WavePane::readPeaks (file, c.s0, c.s1, false, peaks, rate, fileChannels, {})) << c.name;
        EXPECT_EQ (peaks.channels, c.lanes) << c.name;
        EXPECT_EQ (fileChannels, c.channels) << c.name;
        EXPECT_EQ (peaks.maxs[0].size(), AudioClipView::WavePane::bucketCount) << c.name;
        EXPECT_EQ (peaks.mins[(size_t) c.lanes - 1].size(), AudioClipView::WavePane::bucketCount) << c.name;

        auto panel = panelOnClip();
        auto& pane = *panel->wavePane;
        // Replaces the request the panel made for its own clip; the wait below ends with the
        // newest one.
        pane.requestPeaks (file, c.s0, c.s1, false);
        ASSERT_TRUE (waitForPeaks (pane));
        EXPECT_TRUE (pane.infoLine().contains (c.word)) << pane.infoLine();
    }
}

TEST_F (AppClipEditor, RulerTicksAndLabels)
{
    // An empty `labels` checks the step alone. The unit follows the step and the time: a step of
    // 0.5 gives one decimal, whole steps give none, and from a minute on the label is minutes and
    // seconds, so 70 s reads 1:10.
    struct Case { double length, step; std::vector<const char*> labels; };
    const Case cases[] {
        { 4.0, 0.5, { "0.0s", "0.5s", "1.0s", "1.5s", "2.0s", "2.5s", "3.0s", "3.5s" } },
        { 75.0, 10.0, { "0s", "10s", "20s", "30s", "40s", "50s", "1:00", "1:10" } },
        { 1.0, 0.1, {} }, { 20000.0, 900.0, {} },
    };

    for (const auto& c : cases)
    {
        const double step = AudioClipView::WavePane::tickStep (c.length);
        EXPECT_DOUBLE_EQ (step, c.step) << c.length;

        for (size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ (AudioClipView::WavePane::timeLabel (step * (double) i, step), c.labels[i]) << c.length << " / " << i;
    }

    // A step of 0.1 gives two decimals.
    EXPECT_EQ (AudioClipView::WavePane::timeLabel (2.0, 0.1), "2.00s");
}

TEST_F (AppClipEditor, ASilencedClipDrawsAFlatOutline)
{
    auto panel = panelOnClip();
    auto& pane = *panel->wavePane;
    // Peaks of 0.9 would fill most of the lane, so a flat line can only come from the 0.0f given
    // to drawLane.
    juce::Array<float> mins, maxs;

    for (int i = 0; i < 4096; ++i)
    {
        mins.add (-0.9f);
        maxs.add (0.9f);
    }

    juce::Image image (juce::Image::ARGB, 200, 60, true);
    {
        // The inner scope ends the Graphics before the pixels are read.
        juce::Graphics g (image);
        pane.drawLane (g, { 0.0f, 0.0f, 200.0f, 60.0f }, mins, maxs, 0.0f, juce::Colours::red);
    }

    // Only the rows around the centre carry the red outline.
    for (int y = 0; y < 60; ++y)
    {
        const auto p = image.getPixelAt (100, y);
        const bool red = p.getAlpha() > 0 && p.getRed() > 200 && p.getGreen() < 60;

        // The centre of 60 rows is 30; one row on each side is left to the line's thickness and
        // smoothing.
        if (std::abs (y - 30) > 1)
            EXPECT_FALSE (red) << y;
    }

    // A line centred on the edge between rows 29 and 30 may colour either, so their alphas are
    // added.
    EXPECT_GT (image.getPixelAt (100, 29).getAlpha() + image.getPixelAt (100, 30).getAlpha(), 0);
}

TEST_F (AppClipEditor, OnlyTheNewestRequestIsShownAndSupersededJobsStop)
{
    auto panel = panelOnClip();
    auto& pane = *panel->wavePane;
    // The request made by the panel's construction has to be finished first, or its result could
    // be the one dropped below.
    ASSERT_TRUE (waitForPeaks (pane));

    // Two quick requests, with jobs that all run to their end: the first result to arrive is
    // the older request's and is dropped; only the second's picture (reversed) is taken.
    AudioClipView::WavePane::stopSupersededJobs = false;
    // New counters leave the construction's job out of the numbers.
    pane.jobCounts = std::make_shared<AudioClipView::WavePane::JobCounts>();
    pane.requestPeaks (wav, 0.0, 2.0, false);
    pane.requestPeaks (wav, 0.0, 1.0, true);
    ASSERT_TRUE (qtest::pumpUntil ([&pane] { return pane.jobCounts->posted == 2; }, 20000));
    EXPECT_TRUE (qtest::pumpUntil ([&pane] { return pane.resultsDropped >= 1 && ! pane.loading; }, 20000));
    AudioClipView::WavePane::stopSupersededJobs = true;
    // One request from the construction and two from here.
    EXPECT_EQ (pane.requestSerial, 3);
    EXPECT_FALSE (pane.loading);
    EXPECT_EQ (pane.resultsDropped, 1);

    AudioClipView::WavePane::Peaks reversed;
    double rate = 0;
    int channels = 0;
    // The same range read directly is the reference: the dropped request was for another range,
    // read forwards.
    ASSERT_TRUE (AudioClipView::WavePane::readPeaks (wav, 0.0, 1.0, true, reversed, rate, channels, {}));
    EXPECT_EQ (pane.peaks.maxs[0], reversed.maxs[0]);

    // A burst of 30 ranges of a 10-minute file: one job runs to its end.
    const auto longFile = writeWav ("ten-minutes.wav", 2, 600.0);
    pane.jobCounts = std::make_shared<AudioClipView::WavePane::JobCounts>();

    for (int i = 0; i < 30; ++i)
        pane.requestPeaks (longFile, 0.0, 570.0 + i, false);

    ASSERT_TRUE (waitForPeaks (pane));
    // The picture can arrive before the replaced jobs have noticed that they should stop. Each job
    // has to end one way or the other before the exact counts are checked.
    ASSERT_TRUE (qtest::pumpUntil ([&pane] { return pane.jobCounts->finished + pane.jobCounts->stopped == 30; }, 60000));
    EXPECT_EQ (pane.jobCounts->finished.load(), 1);
    // A stopped job posts no result, so nothing has to be dropped in the pane.
    EXPECT_EQ (pane.jobCounts->posted.load(), 1);
    EXPECT_EQ (pane.jobCounts->stopped.load(), 29);
    EXPECT_EQ (pane.peaks.maxs[0].size(), AudioClipView::WavePane::bucketCount);
}

//==============================================================================
TEST_F (AppClipEditor, TheWindowOpensThePanelAndRunsTheClipCommands)
{
    w->openAudioClipEditor (audio());
    ASSERT_NE (w->audioClipEditor, nullptr);
    auto& panel = *w->audioClipEditor;
    EXPECT_TRUE (panel.isVisible());
    EXPECT_FALSE (panel.getBounds().isEmpty());
    // The panel takes the mixer's band, so the two are not shown together.
    EXPECT_FALSE (w->mixerViewport.isVisible());

    // A drag of five values, each at least 40 ms after the last: five commands, one step.
    auto& cell = panel.transposeCell;
    const juce::Point<float> down (20.0f, 20.0f);
    cell.mouseDown (clipMouseAt (cell, down, down));

    for (int i = 1; i <= 5; ++i)
    {
        // Waiting until just past the send interval keeps the cell from holding a value back, so
        // each of the five steps becomes a command.
        const auto due = cell.lastSentMs + AudioClipView::ValueCell::sendIntervalMs + 1;
        qtest::pumpUntil ([due] { return juce::Time::getMillisecondCounter() >= due; }, 2000);
        cell.mouseDrag (clipMouseAt (cell, { 20.0f, 20.0f - 6.0f * (float) i }, down));
        EXPECT_NEAR (audio().getPitchChange(), (float) i, 1.0e-4) << i;
    }

    // The release is 30 pixels above the press, which is the 5 semitones already sent.
    cell.mouseUp (clipMouseAt (cell, { 20.0f, -10.0f }, down));
    auto& undo = edit().getUndoManager();
    // One undo takes back all five values, since those after the first are marked `same` and join
    // its step.
    ASSERT_TRUE (undo.undo());
    EXPECT_NEAR (audio().getPitchChange(), 0.0f, 1.0e-4);

    // A typed value is a step of its own.
    cell.openEditor();
    cell.editor->setText ("3");
    cell.commitTyping();
    EXPECT_NEAR (audio().getPitchChange(), 3.0f, 1.0e-4);
    // Had the typed value joined the drag's step, this undo would not have had a step of its own
    // to take back.
    ASSERT_TRUE (undo.undo());
    EXPECT_NEAR (audio().getPitchChange(), 0.0f, 1.0e-4);

    // Gain and the keys.
    EXPECT_TRUE (w->clipEditorEdit ("gain", -6.0, false));
    EXPECT_NEAR (audio().getGainDB(), -6.0f, 1.0e-3);
    EXPECT_TRUE (w->clipEditorEdit ("reverse", true, false));
    EXPECT_TRUE (audio().isReversed.get());
    // A key that stands for no clip command is answered with false.
    EXPECT_FALSE (w->clipEditorEdit ("volume", 1.0, false));
}

TEST_F (AppClipEditor, AGoneClipClosesThePanelAndAnswersFalse)
{
    w->openAudioClipEditor (audio());
    auto* panel = w->audioClipEditor.get();
    ASSERT_NE (panel, nullptr);

    // The key match without a clip address says so in the panel.
    auto* keep = w->audioClipEditorClip.get();
    w->audioClipEditorClip = nullptr;
    w->matchClipKey();
    EXPECT_EQ (panel->statusLabel.getText(), "no clip open");
    w->audioClipEditorClip = keep;

    // A match-key result for the open clip shows in the panel too.
    dawagent::MatchKeyJob job;
    // Id and source path are those of the open clip, which ties the result to this panel.
    job.clipId = (juce::int64) clip->itemID.getRawID();
    job.sourcePath = wav.getFullPathName();
    // The var made from it below takes over the reference-counted object, so it is not deleted
    // here.
    auto* reply = new juce::DynamicObject();
    reply->setProperty ("ok", false);
    reply->setProperty ("reason", "no confident key in this sample");
    w->takeKeyMatch (juce::var (reply), job);
    EXPECT_TRUE (qtest::pumpUntil ([&] { return panel->statusLabel.getText() == "no confident key in this sample"; }, 5000));
    EXPECT_EQ (panel->statusLabel.getText(), "no confident key in this sample");

    // The panel's colour: the track's own, else its palette colour; the accent without an arrangement.
    auto& track = *clip->getTrack();
    const auto own = track.getColour();
    EXPECT_EQ (panel->laneColour(), own.isTransparent() ? PelPalette::trackColour (dawsession::trackColourOrdinal (edit(), track)) : own);
    track.setColour (juce::Colour (0xff123456));
    EXPECT_EQ (panel->laneColour(), juce::Colour (0xff123456));
    {
        // Moving the view out leaves the window without one while the view itself lives on in the
        // local. It has to go back before the delete command below.
        auto view = std::move (w->arrangeView);
        EXPECT_EQ (panel->laneColour(), PelPalette::accent);
        w->arrangeView = std::move (view);
    }
    ASSERT_TRUE ((bool) run ("clip.delete", argsOf ({ { "track", "Audio 1" }, { "clip", 0 } }))["ok"]);
    // With its clip deleted, an edit is refused and not applied to a clip that is gone.
    EXPECT_FALSE (w->clipEditorEdit ("pitch", 2.0, false));
    // The tick notices the missing clip, and the window closes the panel through the message loop.
    // `panel` must not be used after the wait below, as the window has let go of it.
    panel->tick();
    EXPECT_TRUE (qtest::pumpUntil ([this] { return w->audioClipEditor == nullptr; }, 5000));
    EXPECT_EQ (w->audioClipEditor, nullptr);
    EXPECT_EQ (w->audioClipEditorClip, nullptr);
}

TEST_F (AppClipEditor, ThePanelsScreenshot)
{
    w->openAudioClipEditor (audio());
    ASSERT_NE (w->audioClipEditor, nullptr);
    auto& panel = *w->audioClipEditor;
    // Without this wait the picture could be taken while the wave is still loading.
    ASSERT_TRUE (waitForPeaks (*panel.wavePane));
    transport().setPosition (te::TimePosition::fromSeconds (0.6));
    // Ticked by hand so the panel has taken up the new playhead position before the picture.
    panel.tick();

    // Cut from the window's own snapshot by the panel's bounds, so it shows the panel as it sits
    // in the window. The test checks only that both pictures are saved, not what they show.
    const auto image = w->createComponentSnapshot (panel.getBounds());
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (image, "clip-editor-panel.png"));
    const auto whole = w->createComponentSnapshot (w->getLocalBounds());
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (whole, "clip-editor-window.png"));
}
