// The sampler editor's wave pane: flag and marker hits and drags, what a release commits,
// zoom and pan, the sample menu, drops, the peak picture and the pane's texts.
#include "tests/support/SamplerEditorFixture.h"
#include "tests/support/AudioGen.h"

#include "daw/instruments/SimplerPlugin.h"

#include <algorithm>
#include <cmath>

namespace te = tracktion::engine;
using namespace sampler_editor_test;

namespace wave_pane_test
{
    /** Every item of a menu, its submenus' items after their parent, as (text, enabled, ticked). */
    struct Item
    {
        juce::String text;
        int id;
        bool enabled, ticked;
    };

    // Passing true makes the iterator descend into submenus, so a test finds an item by its text
    // wherever it is nested. Separators are dropped because they have no text to look up. The
    // result holds copies and can outlive the menu, so a temporary from buildMenu can be passed
    // in.
    inline std::vector<Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<Item> out;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            const auto& i = it.getItem();
            if (! i.isSeparator)
                out.push_back ({ i.text, i.itemID, i.isEnabled, i.isTicked });
        }
        return out;
    }

    // The answer is the first match and points into the vector given. Calling this on a temporary
    // list works only within one expression, as in find (itemsOf (menu), text)->enabled. To keep
    // the pointer for longer, keep the list in a named variable first, as onMarker does below.
    inline const Item* find (const std::vector<Item>& items, const juce::String& text)
    {
        for (auto& i : items)
            if (i.text == text)
                return &i;
        return nullptr;
    }
}

class DawSamplerEditorWave : public AppSamplerEditorTest
{
protected:
    // Opens the view on first use, and again after a test has reset it. The fixed width of 1000 px
    // makes one pixel 0.001 of the sample while the view is fully zoomed out, so x = 400 means the
    // fraction 0.4. The tests' plain pixel numbers depend on this width.
    SimplerEditorView::WavePane& pane()
    {
        if (view == nullptr)
            open();
        auto& p = *view->wavePane;
        p.setSize (1000, 200);
        return p;
    }

    // The assertion sits in a helper, so a failure returns from the helper and is recorded, but
    // the calling test still runs on.
    void param (const char* name, const juce::var& v)   { ASSERT_TRUE (sampler->setParamByName (name, v, nullptr)) << name; }

    float xOf (double f)   { return pane().xOf (f); }

    // Sends the mouse-down alone, with no drag or release, so whatever a test sees afterwards was
    // done by the press itself. The left button is added to the given modifiers, which keeps Alt
    // in place.
    void press (juce::Point<float> at, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        pane().mouseDown (mouseAt (pane(), at, mods.withFlags (juce::ModifierKeys::leftButtonModifier), clicks));
    }
};

TEST_F (DawSamplerEditorWave, FlagHitsTakeTheNearestAndTheEarlierOnATie)
{
    auto& p = pane();
    param ("end", 0.8);
    param ("start", 0.3);
    param ("loop_on", true);
    // The loop start is put exactly on START, so both flags lie at x = 300 and only the tie rule
    // can decide between them.
    param ("loop_start", 0.3);
    param ("loop_end", 0.6);

    // The kinds used here are 0 for START, 1 for END, 3 for the loop end and -1 for no flag.
    struct Case { const char* name; bool loop; float x; int kind; };
    // The reach of a flag is just under 8 px: with END at x = 800, a hit at 792.5 takes it and one
    // at 808 does not. The x values are worked out once here, which is fine because switching the
    // loop on or off does not move the view.
    const Case cases[] {
        { "START and loop start at one x: START", true, xOf (0.3), 0 },
        { "loop end", true, xOf (0.6) + 3.0f, 3 },
        { "END", true, xOf (0.8) - 7.5f, 1 },
        { "8 px from every flag", true, xOf (0.8) + 8.0f, -1 },
        { "loop flags off: none", false, xOf (0.6), -1 },
        { "loop off, START still", false, xOf (0.3) + 2.0f, 0 },
    };
    for (const auto& c : cases)
    {
        // The loop is set for each row because its flags can be hit only while it is on: x = 600
        // gives 3 in one row and -1 in another.
        param ("loop_on", c.loop);
        EXPECT_EQ (p.hitFlag (c.x), c.kind) << c.name;
    }
}

TEST_F (DawSamplerEditorWave, MarkerHitsAndDragsStopShortOfTheNeighbours)
{
    auto& p = pane();
    param ("mode", "slice");
    // The first two markers are only 10 px apart, at x = 200 and 210, so the point halfway, 205,
    // is within reach of both.
    sampler->setSlices ({ 0.2, 0.21, 0.5, 0.8 });

    EXPECT_EQ (p.hitSlice (xOf (0.205)), 0) << "equally near: the lower index";
    // The reach is exclusive: 5.9 px still takes the marker at x = 500, while 6.0 px does not.
    EXPECT_EQ (p.hitSlice (xOf (0.5) + 5.9f), 2);
    EXPECT_EQ (p.hitSlice (xOf (0.5) + 6.0f), -1) << "6 px away is too far";

    sampler->setSlices ({ 0.2, 0.4, 0.6 });
    struct Case { const char* name; double from; float toX; int index; double expected; };
    // A marker is held 0.0001 away from its neighbours, so the list stays in order and holds no
    // duplicates. Dragged from 0.4 to 0.7, the middle marker passes the one at 0.6 and stops at
    // 0.5999. The outer markers have no neighbour on their far side and are held to 0 and 1
    // instead, even when the pointer leaves the pane at x = -40 or 1040.
    const Case cases[] {
        { "onto the next", 0.4, xOf (0.7), 1, 0.6 - 0.0001 },
        { "onto the one before", 0.4, xOf (0.1), 1, 0.2 + 0.0001 },
        { "the first to 0", 0.2, -40.0f, 0, 0.0 },
        { "the last to 1", 0.6, 1040.0f, 2, 1.0 },
    };
    for (const auto& c : cases)
    {
        // Each row starts from the same three markers, since its index and starting position refer
        // to this list.
        sampler->setSlices ({ 0.2, 0.4, 0.6 });
        sliceArgs.clear();
        Gesture g { p, { xOf (c.from), 100.0f } };
        g.press();
        // Marker drags are numbered from 100 up, which keeps them apart from the flag kinds, so
        // marker 1 gives 101.
        EXPECT_EQ (p.dragKind, 100 + c.index) << c.name;
        g.drag ({ c.toX, 100.0f }).release();
        // The moved position must travel only in the committed argument. After the release the
        // sampler holds the list from before the drag, so whoever takes the commit makes the
        // change from that state.
        const auto slices = sampler->getSlices();
        ASSERT_EQ (slices.size(), 3) << c.name << ": the list before the commit is back";
        EXPECT_DOUBLE_EQ (slices[c.index], c.from) << c.name;
        ASSERT_EQ (sliceArgs.size(), 1u) << c.name;
        const auto* at = sliceArgs[0]["at"].getArray();
        ASSERT_NE (at, nullptr);
        ASSERT_EQ (at->size(), 3) << c.name;
        EXPECT_NEAR ((double) (*at)[c.index], c.expected, 1e-9) << c.name;
        EXPECT_EQ (p.dragKind, -1);
    }
}

TEST_F (DawSamplerEditorWave, AltClickAddsOrRemovesAMarkerAndCommitsAtOnce)
{
    auto& p = pane();
    param ("mode", "slice");
    sampler->setSlices ({ 0.2, 0.6 });

    // At x = 400 the press is far beyond the 6 px reach of the markers at 200 and 600, so it adds
    // one. The new marker lands at index 1 because the committed list is in order.
    press ({ 400.0f, 50.0f }, juce::ModifierKeys::altModifier);
    ASSERT_EQ (sliceArgs.size(), 1u);
    auto at = *sliceArgs[0]["at"].getArray();
    ASSERT_EQ (at.size(), 3);
    EXPECT_NEAR ((double) at[1], 0.4, 1e-9);
    EXPECT_EQ (p.dragKind, -1);

    // Two pixels from the marker at 600 is a hit, so this press removes it.
    press ({ xOf (0.6) + 2.0f, 50.0f }, juce::ModifierKeys::altModifier);
    ASSERT_EQ (sliceArgs.size(), 2u);
    at = *sliceArgs[1]["at"].getArray();
    // One marker is left, not two: the first commit was only recorded, so the sampler's list was
    // still 0.2 and 0.6 when this press came.
    ASSERT_EQ (at.size(), 1);
    EXPECT_NEAR ((double) at[0], 0.2, 1e-9);
}

TEST_F (DawSamplerEditorWave, AFlagDragCommitsOneValueAndTheLoopInsideTheRegion)
{
    auto& p = pane();
    Gesture start { p, { xOf (0.0), 100.0f } };
    // Two moves before the release show that the steps in between commit nothing: there is one
    // commit, and it holds the last position, 250 px or 0.25.
    start.press().drag ({ 150.0f, 100.0f }).drag ({ 250.0f, 100.0f }).release();
    ASSERT_EQ (commits.size(), 1u);
    EXPECT_EQ (commits[0].first, "start");
    EXPECT_NEAR ((double) commits[0].second, 0.25, 1e-9);

    // A loop end dragged past END commits the end it is held to.
    commits.clear();
    param ("end", 0.7);
    param ("loop_on", true);
    param ("loop_start", 0.3);
    param ("loop_end", 0.5);
    // The flag is picked up at x = 500 and pulled to 950, well past END at 700, so an unheld value
    // would be 0.95. The check allows 1e-9 for rounding.
    Gesture loopEnd { p, { xOf (0.5), 100.0f } };
    loopEnd.press().drag ({ xOf (0.95), 100.0f }).release();
    ASSERT_EQ (commits.size(), 1u);
    EXPECT_EQ (commits[0].first, "loop_end");
    EXPECT_LE ((double) commits[0].second, 0.7 + 1e-9);
}

TEST_F (DawSamplerEditorWave, TheViewZoomsWithinItsLimitsAndZoomsOutOnADoubleClick)
{
    auto& p = pane();
    juce::MouseWheelDetails wheel {};
    // With both deltas the same, neither direction wins clearly, and the pane has to settle on
    // zooming rather than panning.
    wheel.deltaX = 0.5f;
    wheel.deltaY = 0.5f;
    p.mouseWheelMove (mouseAt (p, { 500.0f, 50.0f }), wheel);
    EXPECT_LT (p.viewSpan, 1.0) << "equal deltas zoom";

    // Forty turns are more than enough to run into the limit. The exact comparison with 1/256
    // shows that the span is held there and doesn't merely come near it.
    for (int i = 0; i < 40; ++i)
        p.mouseWheelMove (mouseAt (p, { 500.0f, 50.0f }), wheel);
    EXPECT_DOUBLE_EQ (p.viewSpan, 1.0 / 256.0);

    // Zooming out ends at the whole sample. The start has to come back to 0 as well, or the view
    // would run past the end of the sample.
    wheel.deltaY = wheel.deltaX = -0.5f;
    for (int i = 0; i < 40; ++i)
        p.mouseWheelMove (mouseAt (p, { 500.0f, 50.0f }), wheel);
    EXPECT_DOUBLE_EQ (p.viewSpan, 1.0);
    EXPECT_DOUBLE_EQ (p.viewStart, 0.0);

    // A pinch keeps the fraction under the pointer.
    const auto under = p.fractionAt (300.0f);
    // With the whole sample in view, x = 300 is the fraction 0.3. A scale of 4 cuts the span to
    // 0.25, so the start has to move to 0.3 - 0.3 * 0.25 = 0.225 to keep that fraction in place.
    p.mouseMagnify (mouseAt (p, { 300.0f, 50.0f }), 4.0f);
    EXPECT_DOUBLE_EQ (p.viewSpan, 0.25);
    EXPECT_NEAR (p.fractionAt (300.0f), under, 1e-9);

    // A sideways scroll pans.
    wheel.deltaX = -0.2f;
    wheel.deltaY = 0.0f;
    const auto before = p.viewStart;
    p.mouseWheelMove (mouseAt (p, { 300.0f, 50.0f }), wheel);
    // Panning is scaled by the visible span, so the same scroll covers less of the sample when
    // zoomed in: 0.2 of a span of 0.25 moves the start by 0.05, from 0.225 to 0.275.
    EXPECT_NEAR (p.viewStart, before + 0.25 * 0.2, 1e-9);

    p.mouseDoubleClick (mouseAt (p, { 600.0f, 50.0f }));
    EXPECT_DOUBLE_EQ (p.viewSpan, 1.0);
    EXPECT_DOUBLE_EQ (p.viewStart, 0.0);
}

TEST_F (DawSamplerEditorWave, TheMenuFollowsTheSampleAndTheMode)
{
    using namespace wave_pane_test;

    // A pane whose sampler has no sample.
    auto* empty = dynamic_cast<te::SimplerPlugin*> (track->pluginList.insertPlugin (
                      juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::SimplerPlugin::xmlTypeName, nullptr), -1).get());
    ASSERT_NE (empty, nullptr);
    {
        // This view belongs to the sampler without a sample and lives only in this block, so it is
        // gone before the fixture's own view is used.
        SimplerEditorView bare (*edit, *track, *empty);
        // The arguments are the fraction pressed and the index of the marker under the press, with
        // -1 for none.
        const auto items = itemsOf (bare.wavePane->buildMenu (0.5, -1));
        ASSERT_NE (find (items, "Load sample..."), nullptr);
        EXPECT_TRUE (find (items, "Load sample...")->enabled);
        for (auto* text : { "Reveal in File Manager", "Normalize (peak to -0.3 dBFS)", "Reverse", "Crop to region" })
        {
            ASSERT_NE (find (items, text), nullptr) << text;
            EXPECT_FALSE (find (items, text)->enabled) << text;
        }
        // The slice items are left out entirely without a sample, while the items above stay in
        // the menu but are disabled.
        EXPECT_EQ (find (items, "Slice at transients"), nullptr);
        EXPECT_EQ (find (items, "Re-detect slices"), nullptr);
    }

    auto& p = pane();
    // A start of 0.00005 lies within the 0.0001 tolerance, so the region counts as the whole
    // sample and there is nothing to crop.
    param ("start", 0.00005);
    EXPECT_FALSE (find (itemsOf (p.buildMenu (0.5, -1)), "Crop to region")->enabled) << "the region spans the sample within 0.0001";
    param ("start", 0.1);
    EXPECT_TRUE (find (itemsOf (p.buildMenu (0.5, -1)), "Crop to region")->enabled);
    EXPECT_NE (find (itemsOf (p.buildMenu (0.5, -1)), "Replace sample..."), nullptr);
    EXPECT_NE (find (itemsOf (p.buildMenu (0.5, -1)), "Slice at transients"), nullptr);

    param ("mode", "slice");
    sampler->setSlices ({ 0.2, 0.5 });
    const auto onMarker = itemsOf (p.buildMenu (0.5, 1));
    EXPECT_NE (find (onMarker, "Re-detect slices"), nullptr);
    // The menu counts slices from one, so marker index 1 is shown as slice 2.
    EXPECT_NE (find (onMarker, "Remove slice 2"), nullptr);
    EXPECT_EQ (find (onMarker, "Add slice here"), nullptr);
    // The text goes through fromUTF8 because a juce::String made straight from a char pointer
    // expects plain ASCII.
    const auto* toMidi = find (onMarker, juce::String::fromUTF8 ("Slices \xe2\x86\x92 MIDI"));
    ASSERT_NE (toMidi, nullptr);
    EXPECT_TRUE (toMidi->enabled);
    EXPECT_NE (find (itemsOf (p.buildMenu (0.4, -1)), "Add slice here"), nullptr);

    // Acting on them: remove the second, add one at the press.
    p.menuAction (8, 0.5, 1);
    ASSERT_EQ (sliceArgs.size(), 1u);
    EXPECT_EQ (sliceArgs[0]["at"].getArray()->size(), 1);
    p.menuAction (7, 0.7, -1);
    ASSERT_EQ (sliceArgs.size(), 2u);
    // The new marker is third because the removal above was only recorded: the sampler still holds
    // 0.2 and 0.5, and 0.7 follows them.
    EXPECT_NEAR ((double) (*sliceArgs[1]["at"].getArray())[2], 0.7, 1e-9);
    p.menuAction (8, 0.5, 7);
    EXPECT_EQ (sliceArgs.size(), 2u) << "an index no longer in the list does nothing";
}

TEST_F (DawSamplerEditorWave, NormalizeSetsTheGainFromThePeak)
{
    struct Case { const char* name; float peak; double gain; };
    // The gain brings the peak to -0.3 dBFS, rounded to a tenth of a dB. A peak of 0.5 is about
    // -6.02 dBFS, which gives 5.72 and so 5.7. A peak of 0.01 is -40 dBFS and would need 39.7 dB,
    // but the gain stops at 12. Silence has no level to work from and gives 0.
    const Case cases[] {
        { "-6 dBFS", 0.5f, 5.7 },
        { "silence", 0.0f, 0.0 },
        { "-40 dBFS", 0.01f, 12.0 },
    };
    for (const auto& c : cases)
    {
        auto tone = qtest::audio::sine (220.0, c.peak, 0.5, 48000.0, 2);
        // A sampled sine may miss its own crest, so one sample is set to the peak. It is on the
        // second channel only, so the peak has to be found across both.
        if (c.peak > 0.0f)
            tone.setSample (1, 100, c.peak); // the peak is exact on one channel
        const auto f = home().getChildFile (juce::String ("norm-") + juce::String (c.gain) + ".wav");
        ASSERT_TRUE (qtest::audio::write (f, tone, 48000.0, 32));
        load (f);
        EXPECT_NEAR (sampler->getPeakLinear(), c.peak, 1e-4) << c.name;

        // Dropping the view makes pane() below open a new one on the sample just loaded.
        view.reset();
        commits.clear();
        pane().menuAction (3, 0.0, -1);
        ASSERT_EQ (commits.size(), 1u) << c.name;
        EXPECT_EQ (commits[0].first, "gain_db");
        EXPECT_DOUBLE_EQ ((double) commits[0].second, c.gain) << c.name;
    }
}

TEST_F (DawSamplerEditorWave, DropsTakeTheFirstAudioFile)
{
    auto& p = pane();
    std::vector<juce::String> loads;
    view->onLoadSample = [&loads] (const juce::String& path) { loads.push_back (path); };

    // None of these paths exists, so the answer comes from the extension alone, and its case does
    // not matter.
    EXPECT_TRUE (p.isInterestedInFileDrag ({ "/a/Loop.AIFF" }));
    EXPECT_FALSE (p.isInterestedInFileDrag ({ "/a/notes.txt" }));
    EXPECT_FALSE (p.isInterestedInFileDrag ({}));
    p.fileDragEnter ({ "/a/one.wav" }, 10, 10);
    EXPECT_TRUE (p.dragOver);
    // Two audio files are dropped, but only the first is loaded. The drop also has to clear the
    // highlight, since dragOver was set on entering.
    p.filesDropped ({ "/a/one.wav", "/a/two.wav" }, 10, 10);
    EXPECT_FALSE (p.dragOver);
    ASSERT_EQ (loads.size(), 1u);
    EXPECT_EQ (loads[0], "/a/one.wav");

    // A drag from the browser arrives as a string: the prefix "pelbrowser:file:" followed by the
    // path. The prefix is stripped before loading, so the callback gets "/x/y.wav".
    const juce::DragAndDropTarget::SourceDetails wav (juce::var ("pelbrowser:file:/x/y.wav"), nullptr, {});
    const juce::DragAndDropTarget::SourceDetails text (juce::var ("pelbrowser:file:/x/y.txt"), nullptr, {});
    EXPECT_TRUE (p.isInterestedInDragSource (wav));
    EXPECT_FALSE (p.isInterestedInDragSource (text));
    p.itemDropped (wav);
    ASSERT_EQ (loads.size(), 2u);
    EXPECT_EQ (loads[1], "/x/y.wav");
}

TEST_F (DawSamplerEditorWave, TheTextsAndTooltips)
{
    auto& p = pane();
    EXPECT_TRUE (p.screenTexts().isEmpty());
    EXPECT_EQ (p.tooltipAt ({ (int) xOf (0.0) + 1, 50 }),
               "Start\nWhere a key begins playing. Drag to move; a loop in its way is pushed along.");
    // A point outside the pane gets no tooltip, not even the general one.
    EXPECT_EQ (p.tooltipAt ({ -1, 50 }), "");

    param ("mode", "slice");
    sampler->setSlices ({ 0.2, 0.5 });
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    EXPECT_EQ (p.tooltipAt ({ (int) xOf (0.2), 50 }),
               "Slice 1" + dot + "C1" + "\nDrag to move the marker; Alt-click removes it.");
    // The fraction 0.7 is far from any marker, so the text describes the slice it falls in. That
    // is the second one, which runs from 0.5 to the end and is played a semitone above the first.
    EXPECT_TRUE (p.tooltipAt ({ (int) xOf (0.7), 50 }).startsWith ("Slice 2" + dot + "C#1\nClick to audition it; Alt-click adds"));

    // No sample, and a missing one.
    auto* empty = dynamic_cast<te::SimplerPlugin*> (track->pluginList.insertPlugin (
                      juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::SimplerPlugin::xmlTypeName, nullptr), -1).get());
    SimplerEditorView bare (*edit, *track, *empty);
    bare.wavePane->setSize (400, 100);
    EXPECT_EQ (bare.wavePane->screenTexts(), juce::StringArray ("drop a sample from the browser, or click to choose one"));
    EXPECT_EQ (bare.wavePane->tooltipAt ({ 5, 5 }), "Sample\nDrop a sample from the browser or file manager here, or click to choose one.");

    const auto gone = home().getChildFile ("gone.wav");
    // The file is written and deleted again, so the path is well formed but has nothing behind it.
    ASSERT_TRUE (qtest::audio::write (gone, qtest::audio::sine (200.0, 0.5f, 0.2, 48000.0, 1), 48000.0, 24));
    ASSERT_TRUE (gone.deleteFile());
    empty->state.setProperty (te::SimplerPlugin::sourceProp(), gone.getFullPathName(), nullptr);
    // The sampler finds out that the file is missing some time after its state changes, so the
    // message loop is run until it does, for at most three seconds.
    ASSERT_TRUE (qtest::pumpUntil ([empty] { return empty->isSampleMissing(); }, 3000));
    EXPECT_EQ (bare.wavePane->screenTexts(),
               juce::StringArray ("MISSING  gone.wav",
                                  juce::String::fromUTF8 ("the file is not where it was \xe2\x80\x94 drop it here again, or relink the project's missing audio")));
}

TEST_F (DawSamplerEditorWave, AClickOnAnEmptyPaneChoosesASample)
{
    auto* empty = dynamic_cast<te::SimplerPlugin*> (track->pluginList.insertPlugin (
                      juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::SimplerPlugin::xmlTypeName, nullptr), -1).get());
    SimplerEditorView bare (*edit, *track, *empty);
    int chosen = 0;
    bare.onChooseSample = [&chosen] { ++chosen; };
    auto& p = *bare.wavePane;
    p.setSize (400, 100);
    // An empty pane acts on a press followed by a release in the same place. The second gesture
    // moves 60 px before letting go, so the count has to stay at 1.
    Gesture { p, { 200.0f, 50.0f } }.press().release();
    EXPECT_EQ (chosen, 1);
    Gesture { p, { 200.0f, 50.0f } }.press().drag ({ 260.0f, 50.0f }).release();
    EXPECT_EQ (chosen, 1) << "a press that moved chooses nothing";
}

//==============================================================================
// The peak picture.

TEST_F (DawSamplerEditorWave, APeakShowsWhereItLiesAndReverseMirrorsItWithoutReadingAgain)
{
    // One second at 44.1 kHz, silent but for one click at 0.25 s.
    const auto f = home().getChildFile ("click.wav");
    // Frame 11025 of 44100 is exactly a quarter of the way through, which gives the expected place
    // both in the cache and on the screen.
    ASSERT_TRUE (qtest::audio::write (f, qtest::audio::clicks ({ 11025 }, 0.8f, 44100, 1), 44100.0, 24));
    load (f);
    ASSERT_TRUE (sampler->hasSample());

    auto& p = pane();
    p.ensurePeaks();
    ASSERT_EQ (p.peakCache.size(), (size_t) SimplerEditorView::WavePane::peakPoints);
    // Only the first loud point is looked for. If a peak leaked into an earlier point, this index
    // would fall short of a quarter of peakPoints.
    int first = -1;
    for (size_t j = 0; j < p.peakCache.size() && first < 0; ++j)
        if (p.peakCache[j] > 0.5f)
            first = (int) j;
    EXPECT_NEAR (first, SimplerEditorView::WavePane::peakPoints / 4, 1) << "no point before the click's own shows it";

    // The painted column of the click is where a START flag dragged there lands.
    auto tallColumns = [&p]
    {
        const auto image = painted (p);
        std::vector<int> columns;
        // The probe row is 30% of the height above the middle, row 40 on a pane 200 px high, where
        // only a tall column reaches. The flat line of the silent part stays well below it.
        const int probe = p.getHeight() / 2 - (int) (p.getHeight() * 0.3f);
        for (int x = 10; x < image.getWidth() - 10; ++x) // clear of the START and END flags at the ends
            if (image.getPixelAt (x, probe).getBrightness() > 0.45f)
                columns.push_back (x);
        return columns;
    };
    auto columns = tallColumns();
    ASSERT_FALSE (columns.empty());
    EXPECT_NEAR (columns.front(), (int) xOf (0.25), 1);
    // The first and last tall columns are both near x = 250, so the click is drawn as one narrow
    // spike and not smeared.
    EXPECT_NEAR (columns.back(), (int) xOf (0.25), 1);

    // Reversed: mirrored, from the same cache (the file is gone meanwhile).
    const auto cache = p.peakCache;
    // With the file moved away, reading it again would find nothing, so an unchanged cache and a
    // mirrored picture can come only from the peaks already held.
    ASSERT_TRUE (f.moveFileTo (home().getChildFile ("moved.wav")));
    param ("reverse", true);
    columns = tallColumns();
    EXPECT_EQ (p.peakCache, cache);
    ASSERT_FALSE (columns.empty());
    // A click at 0.25 lies at 1 - 0.25 = 0.75 once the sample is reversed.
    EXPECT_NEAR (columns.front(), (int) xOf (0.75), 1);
}

TEST_F (DawSamplerEditorWave, ALongSampleShowsItsFirstSixtySeconds)
{
    // 62 s at 8 kHz: clicks at 30 s and at 61 s.
    const double sr = 8000.0;
    const auto f = home().getChildFile ("long.wav");
    ASSERT_TRUE (qtest::audio::write (f, qtest::audio::clicks ({ (juce::int64) (30 * sr), (juce::int64) (61 * sr) }, 0.9f,
                                                                 (juce::int64) (62 * sr), 1), sr, 16));
    load (f);
    auto& p = pane();
    p.ensurePeaks();
    ASSERT_EQ (p.peakCache.size(), (size_t) SimplerEditorView::WavePane::peakPoints);
    int loud = 0, at = -1;
    for (size_t j = 0; j < p.peakCache.size(); ++j)
        if (p.peakCache[j] > 0.5f)
        {
            ++loud;
            at = (int) j;
        }
    EXPECT_EQ (loud, 1) << "the click after 60 s is not drawn";
    // The click at 30 s falls in the middle because the picture covers 60 s. Spread over all 62 s
    // it would be at about 0.48 of the points, outside the tolerance.
    EXPECT_NEAR (at, SimplerEditorView::WavePane::peakPoints / 2, 1);
}

TEST_F (DawSamplerEditorWave, TheVoicePollShowsWhereTheVoicesPlay)
{
    auto& p = pane();
    play ({ { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }, { 0, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100) } },
          4800);
    view->pollVoiceUi();
    ASSERT_EQ (p.voicePositions.size(), 2u);
    // A tenth of a second into a one-second sample; the fifth above plays faster.
    const auto [slow, fast] = std::minmax (p.voicePositions[0], p.voicePositions[1]);
    EXPECT_NEAR (slow, 0.1f, 0.01f);
    // Seven semitones up plays 2^(7/12), about 1.5 times as fast, so this voice has reached
    // roughly 0.15.
    EXPECT_NEAR (fast, 0.1f * std::pow (2.0f, 7.0f / 12.0f), 0.015f);
    EXPECT_EQ (view->keyStrip->soundingNotes, juce::Array<int> ({ 60, 67 }));

    // A whole second is played after the notes are let go, which gives their releases time to end
    // before the next poll.
    play ({ { 0, juce::MidiMessage::allNotesOff (1) } }, 48000, 256, true, false);
    view->pollVoiceUi();
    EXPECT_TRUE (p.voicePositions.empty());
    EXPECT_TRUE (view->keyStrip->soundingNotes.isEmpty());
}

TEST_F (DawSamplerEditorWave, TheMenusOtherItemsCallTheirCallbacksOrCommit)
{
    auto& p = pane();
    int chosen = 0, toMidi = 0, crops = 0;
    view->onChooseSample = [&chosen] { ++chosen; };
    view->onSlicesToMidi = [&toMidi] { ++toMidi; };
    view->onCrop = [&crops] { ++crops; };
    // The sensitivity is stored on the sampler beforehand because action 6 has to pick it up from
    // there.
    sampler->state.setProperty (te::SimplerPlugin::sliceSensProp(), 0.3, nullptr);

    p.menuAction (0, 0.5, -1);
    p.menuAction (-1, 0.5, -1);
    EXPECT_TRUE (commits.empty() && sliceArgs.empty() && chosen == 0) << "a dismissed menu does nothing";

    p.menuAction (1, 0.5, -1);
    p.menuAction (9, 0.5, -1);
    p.menuAction (10, 0.5, -1);
    // The three counters are packed into one number, so 111 means that each callback ran exactly
    // once. A callback run twice or mixed up with another would change a digit.
    EXPECT_EQ (chosen + toMidi * 10 + crops * 100, 111);

    p.menuAction (4, 0.5, -1);
    ASSERT_EQ (commits.size(), 1u);
    EXPECT_EQ (commits[0].first, "reverse");
    EXPECT_TRUE ((bool) commits[0].second);

    p.menuAction (6, 0.5, -1);
    ASSERT_EQ (sliceArgs.size(), 1u);
    // A request to detect slices carries the sensitivity alone, without an "at" list, which sets
    // it apart from the marker edits.
    EXPECT_EQ (juce::JSON::toString (sliceArgs[0], true), R"({"sensitivity": 0.3})");

    // The view is zoomed by hand first, so action 5 has something to put back.
    p.viewSpan = 0.5;
    p.viewStart = 0.25;
    p.menuAction (5, 0.5, -1);
    EXPECT_DOUBLE_EQ (p.viewSpan, 1.0);
    EXPECT_DOUBLE_EQ (p.viewStart, 0.0);

    // The general tooltip away from the flags.
    EXPECT_TRUE (p.tooltipAt ({ 500, 50 }).startsWith ("Sample\nScroll to zoom about the cursor"));
}
