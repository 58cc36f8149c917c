// The sampler editor's frame: its layout, the header's title, chips, power button and cells,
// the 60 Hz refresh and the close on a removed track, the audition release, and the chips,
// rows and type-in box it is built from.
#include "tests/support/SamplerEditorFixture.h"

#include "daw/look/PelPalette.h"

#include "engine/model/EditTracks.h"

using namespace sampler_editor_test;

namespace
{
    // Titles and tips hold characters outside ASCII, which juce::String's plain char constructor
    // does not decode, so expected texts are built from UTF-8 bytes.
    juce::String utf8 (const char* s)   { return juce::String::fromUTF8 (s); }
}

TEST_F (AppSamplerEditorTest, RightColumnKnobsAndRowsFollowThePanelWidth)
{
    struct Case { int width, column; };
    // The column takes 35 % of the panel, held between 280 and 440 pixels: 1000 gives 350, 700
    // would give 245 and is raised to 280, and 1400 would give 490 and is cut to 440.
    for (auto c : { Case { 700, 280 }, Case { 799, 280 }, Case { 1000, 350 }, Case { 1400, 440 } })
    {
        auto& v = open (c.width, 420);
        EXPECT_EQ (v.ampArea.getWidth(), c.column) << c.width;
        EXPECT_EQ (v.ampArea.getRight(), c.width);
        EXPECT_EQ (v.ampArea.getY(), 30);
        // Below the 30-pixel header the three areas share the height evenly: (420 - 30) / 3 = 130
        // each, the last one ending on the panel's bottom edge.
        EXPECT_EQ (v.ampArea.getHeight(), (420 - 30) / 3);
        EXPECT_EQ (v.lfoArea.getBottom(), 420);
    }

    auto& v = open (1000, 420);
    for (auto* list : { &v.envKnobs, &v.filterKnobs, &v.lfoKnobs })
    {
        const auto area = list == &v.envKnobs ? v.ampArea : list == &v.filterKnobs ? v.filterArea : v.lfoArea;
        const int n = list->size();
        // The space left over by the 34-pixel knobs is shared out as gaps of 4 to 14 pixels. Four
        // knobs in the 350-pixel column would allow (350 - 136 - 8) / 4 = 51, so the gap is capped
        // at 14.
        const int gap = juce::jlimit (4, 14, (area.getWidth() - 34 * n - 8) / n);
        for (int i = 0; i < n; ++i)
        {
            const auto b = (*list)[i]->slider.getBounds();
            // The row is centred without a gap after its last knob, hence the extra half gap. Four
            // knobs with gaps of 14 span 178 pixels and start at 175 + 7 - 96 = 86, leaving 86 on
            // the right as well.
            EXPECT_EQ (b, juce::Rectangle<int> (area.getX() + area.getWidth() / 2 + gap / 2 - n * (34 + gap) / 2 + i * (34 + gap),
                                                area.getBottom() - 49, 34, 34)) << (*list)[i]->caption;
        }
    }

    // The selectors are anchored to the right edge with 6 pixels to spare (150 - 144 and 190 -
    // 184). The clock row ends 196 pixels from the edge, 6 before the shape row begins.
    EXPECT_EQ (v.filterType.getBounds(), juce::Rectangle<int> (v.filterArea.getRight() - 150, v.filterArea.getY() + 3, 144, 15));
    EXPECT_EQ (v.lfoShape.getBounds(), juce::Rectangle<int> (v.lfoArea.getRight() - 190, v.lfoArea.getY() + 3, 184, 15));
    EXPECT_EQ (v.lfoClock.getBounds(), juce::Rectangle<int> (v.lfoArea.getRight() - 266, v.lfoArea.getY() + 3, 70, 15));
    EXPECT_EQ (v.lfoTarget.getBounds(), juce::Rectangle<int> (v.lfoArea.getX() + 32, v.lfoArea.getY() + 3, 86, 15));

    // The border line just left of the column.
    const auto image = painted (v);
    EXPECT_EQ (image.getPixelAt (v.ampArea.getX() - 1, v.ampArea.getCentreY()), PelPalette::border);
}

TEST_F (AppSamplerEditorTest, TitleZoneIsTheTitlePlusSixteenWithinItsLimits)
{
    struct Case { float title; int panel, zone; };
    // The zone is the title plus 16, at least 140 and capped by the panel: 200 gives 216, 123.9
    // gives 139.9 and is raised to 140, and 500 is cut to 420 in a panel of 1000. In a panel of
    // 200 the cap falls below the minimum and the minimum wins.
    for (auto c : { Case { 100.0f, 1000, 140 }, Case { 123.9f, 1000, 140 }, Case { 500.0f, 1000, 420 },
                    Case { 200.0f, 1000, 216 }, Case { 300.0f, 200, 140 } })
        EXPECT_EQ (SimplerEditorView::titleZoneFor (c.title, c.panel), c.zone) << c.title << " in " << c.panel;

    auto& v = open (1000, 420);
    // The title is measured in capitals, as the view does. Measuring it as stored would give a
    // different width and a different zone.
    const auto measured = SimplerEditorView::titleFont().getStringWidthFloat (v.title.toUpperCase());
    EXPECT_EQ (v.titleZoneWidth(), SimplerEditorView::titleZoneFor (measured, 1000));
    EXPECT_EQ (v.modeChips[0]->getX(), 28 + v.titleZone);
}

TEST_F (AppSamplerEditorTest, WarpAndSliceShowTheirHeaderCells)
{
    auto& v = open (1000, 420);
    EXPECT_FALSE (v.bpmCell->isVisible());
    EXPECT_FALSE (v.halveChip.isVisible());
    EXPECT_FALSE (v.doubleChip.isVisible());
    // The close button's slot takes the last 22 pixels. The header cells are laid out leftwards
    // from it, so each check below ties one cell's right edge to its neighbour.
    const int closeSlotX = 1000 - 22;
    EXPECT_EQ (v.warpChip.getRight(), closeSlotX - 6) << "nothing right of WARP while it is off";
    EXPECT_EQ (v.loopChip.getRight(), v.warpChip.getX());
    EXPECT_FALSE (v.sensCell->isVisible());
    EXPECT_FALSE (v.toMidiChip.isVisible());

    sampler->setParamByName ("warp_on", true);
    sampler->setSlices ({ 0.25, 0.5 });
    sampler->setParamByName ("mode", "slice");
    // The parameters were set on the sampler directly; the view picks them up and moves its cells
    // on its next tick.
    tick();
    EXPECT_TRUE (v.bpmCell->isVisible());
    EXPECT_EQ (v.doubleChip.getRight(), closeSlotX - 6);
    EXPECT_EQ (v.halveChip.getRight(), v.doubleChip.getX());
    EXPECT_EQ (v.bpmCell->getRight(), v.halveChip.getX());
    // With WARP on, the two tempo chips and the BPM cell take the place beside the close slot, and
    // the WARP chip moves left to make room, 4 pixels clear of the cell.
    EXPECT_EQ (v.warpChip.getRight(), v.bpmCell->getX() - 4);

    EXPECT_TRUE (v.sensCell->isVisible());
    EXPECT_EQ (v.sensCell->getX(), v.modeChips[2]->getRight() + 8);
    EXPECT_EQ (v.toMidiChip.getX(), v.sensCell->getRight() + 4);
    EXPECT_EQ (v.toMidiChip.getWidth(), 58);

    // In slice mode REL is dimmed and off.
    EXPECT_FALSE (v.envKnobs[3]->slider.isEnabled());
    EXPECT_FLOAT_EQ (v.envKnobs[3]->slider.getAlpha(), 0.4f);
}

TEST_F (AppSamplerEditorTest, TitleNamesTheSampleOrItsMissingFile)
{
    EXPECT_EQ (open().title, utf8 ("Sampler \xc2\xb7 kick"));

    const auto gone = home().getChildFile ("gone.wav");
    sampler->state.setProperty (tracktion::engine::SimplerPlugin::sourceProp(), gone.getFullPathName(), nullptr);
    // The sampler notices a changed source while messages are being pumped, not within
    // setProperty, so the test waits for its flags before refreshing the title by hand.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! sampler->hasSample() && sampler->isSampleMissing(); }, 3000));
    view->refreshFromPlugin();
    // A missing sample is named with its extension, unlike the loaded "kick" above, so the user
    // can see which file to look for.
    EXPECT_EQ (view->title, utf8 ("Sampler \xc2\xb7 gone.wav (missing)"));

    sampler->state.setProperty (tracktion::engine::SimplerPlugin::sourceProp(), "", nullptr);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! sampler->isSampleMissing(); }, 3000));
    view->refreshFromPlugin();
    EXPECT_EQ (view->title, "Sampler");
}

TEST_F (AppSamplerEditorTest, ModeChipsSliceAndTheTargetChip)
{
    auto& v = open();
    EXPECT_EQ (v.lfoTarget.caption, utf8 ("\xe2\x86\x92 CUTOFF"));

    // SLICE without slice points asks for slicing and leaves the mode alone.
    v.modeChips[2]->onClick();
    // The click is passed on as a request for slicing, counted by the fixture, instead of a mode
    // change. Entering slice mode with no points would leave no slices to play.
    EXPECT_EQ (slices, 1);
    EXPECT_TRUE (commits.empty());
    EXPECT_EQ (state()["mode"].toString(), "classic");

    sampler->setSlices ({ 0.3, 0.6 });
    v.modeChips[2]->onClick();
    ASSERT_EQ (commits.size(), 1u);
    EXPECT_EQ (commits[0].first, "mode");
    EXPECT_EQ (commits[0].second.toString(), "slice");
    // The count is still the one from the first click: once points exist the chip commits the mode
    // and does not ask for slicing again.
    EXPECT_EQ (slices, 1);
}

TEST_F (AppSamplerEditorTest, PowerButtonAsksAndShowsTheSamplersFlagAfterRefresh)
{
    auto& v = open();
    ASSERT_TRUE (v.powerButton.getToggleState());
    v.powerButton.triggerClick();
    // triggerClick posts the click instead of running it, so an empty job goes through the message
    // thread to let the click arrive before the checks.
    qtest::runOnMessageThread ([] {});
    ASSERT_EQ (powers.size(), 1u);
    // The request carries the wanted state, not the present one: the button was on, so the value
    // is false.
    EXPECT_FALSE (powers[0]);
    EXPECT_TRUE (v.powerButton.getToggleState()) << "the click does not flip the button";

    sampler->setEnabled (false);
    sampler->syncAtomicsFromCached();
    tick();
    EXPECT_FALSE (v.powerButton.getToggleState());
}

TEST_F (AppSamplerEditorTest, RefreshWaitsForTheButtonAndARemovedTrackCloses)
{
    auto& v = open();
    sampler->setParamByName ("attack_ms", 250.0);
    {
        // The modifier state is global to JUCE, so it must be put back before the next tick. The
        // check in between is an EXPECT for that reason; an ASSERT could leave the test early with
        // the button still held for later tests.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withFlags (juce::ModifierKeys::leftButtonModifier);
        tick();
        EXPECT_NE (v.envKnobs[0]->slider.getValue(), 250.0) << "no refresh while a button is held";
        juce::ModifierKeys::currentModifiers = {};
    }
    tick();
    // The value written during the hold is not lost: the first tick after the release brings the
    // knob up to date.
    EXPECT_DOUBLE_EQ (v.envKnobs[0]->slider.getValue(), 250.0);
    EXPECT_EQ (closes, 0);

    // The track goes away with an undo of the step that made it.
    edit->getUndoManager().beginNewTransaction();
    auto added = edit->insertNewAudioTrack (tracktion::engine::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true);
    ASSERT_NE (added, nullptr);
    auto* s2 = dynamic_cast<tracktion::engine::SimplerPlugin*> (added->pluginList.insertPlugin (
                   juce::ValueTree (tracktion::engine::IDs::PLUGIN).setProperty (tracktion::engine::IDs::type,
                                                                                 tracktion::engine::SimplerPlugin::xmlTypeName, nullptr), 0).get());
    ASSERT_NE (s2, nullptr);
    // This view is built by hand because the fixture's view shows another track and counts its own
    // closes.
    SimplerEditorView second (*edit, *added, *s2);
    int closed = 0;
    second.onClose = [&closed] { ++closed; };
    second.timerTick();
    EXPECT_EQ (closed, 0);
    edit->getUndoManager().undo();
    // The view still refers to the track after the undo, so its tick has to notice the removal and
    // ask to be closed. The track object itself is kept alive by the counted pointer "added".
    second.timerTick();
    EXPECT_EQ (closed, 1);
}

TEST_F (AppSamplerEditorTest, AuditionReleaseSendsNoteOffsThenAllNotesOff)
{
    auto& v = open();
    auto taken = [this]
    {
        // Taking the messages empties the track's live queue, so each call returns just what
        // arrived since the one before.
        tracktion::engine::MidiMessageArray live;
        track->takeLiveMidiMessages (live);
        std::vector<juce::MidiMessage> out;
        for (auto& m : live.messages)
            out.push_back (m.message);
        return out;
    };

    // Setting the key directly puts the strip in the state of a held audition without playing a
    // note through the mouse.
    v.keyStrip->auditionKey = 62;
    v.keyStrip->releaseHeldKey();
    EXPECT_EQ (v.auditionNote, 62);
    EXPECT_EQ (v.auditionCountdown, 15);
    // Whatever the release itself queued is thrown away, so the count below covers the polls
    // alone.
    taken();

    std::vector<juce::MidiMessage> heard;
    for (int i = 0; i < 15; ++i)
    {
        v.pollVoiceUi();
        for (auto& m : taken())
            heard.push_back (m);
    }

    // Each of the 15 polls sends one note-off for key 62, and the poll that ends the countdown
    // adds the all-notes-off: 15 + 1 = 16. The following poll must send nothing.
    ASSERT_EQ (heard.size(), 16u);
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE (heard[(size_t) i].isNoteOff() && heard[(size_t) i].getNoteNumber() == 62 && heard[(size_t) i].getChannel() == 1);
    EXPECT_TRUE (heard[15].isAllNotesOff());
    EXPECT_EQ (v.auditionNote, -1);
    v.pollVoiceUi();
    EXPECT_TRUE (taken().empty());
}

//==============================================================================
TEST_F (AppSamplerEditorTest, BpmAndSensCellsDragResetAndType)
{
    auto& v = open();
    auto& bpm = *v.bpmCell;
    bpm.setBounds (0, 0, 66, 22);

    struct Case { float dy; bool shift; double shown; };
    // Dragging up raises the tempo by 0.5 BPM a pixel, or 0.05 with Shift: 10 pixels give 120 + 5
    // = 125 or 120 + 0.5 = 120.5. Dragging 1000 pixels down would give -380 and stops at the lower
    // limit of 20.
    for (auto c : { Case { -10.0f, false, 125.0 }, Case { -10.0f, true, 120.5 }, Case { 1000.0f, false, 20.0 } })
    {
        commits.clear();
        bpm.value = 120.0;
        Gesture g { bpm, { 20.0f, 10.0f }, c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys() };
        g.press().drag ({ 20.0f, 10.0f + c.dy }).release();
        EXPECT_DOUBLE_EQ (bpm.value, c.shown);
        // However far the drag goes, it ends in one commit, so one gesture makes one command.
        ASSERT_EQ (commits.size(), 1u);
        EXPECT_EQ (commits[0].first, "warp_bpm");
        EXPECT_DOUBLE_EQ ((double) commits[0].second, c.shown);
    }
    bpm.value = 125.0;
    EXPECT_EQ (bpm.text(), "125.0");
    bpm.value = 0.0;
    // Zero stands for no known tempo and is shown as a dash instead of "0.0".
    EXPECT_EQ (bpm.text(), utf8 ("\xe2\x80\x94"));

    commits.clear();
    Gesture { bpm, { 20.0f, 10.0f }, juce::ModifierKeys::altModifier }.press().release();
    ASSERT_EQ (commits.size(), 1u);
    // Alt-click commits 0, the value for no tempo, which is how a new guess is asked for.
    EXPECT_DOUBLE_EQ ((double) commits[0].second, 0.0);

    commits.clear();
    Gesture { bpm, { 20.0f, 10.0f } }.press().release();
    EXPECT_TRUE (commits.empty()) << "a click without a move commits nothing";

    auto& sens = *v.sensCell;
    Gesture { sens, { 20.0f, 10.0f }, juce::ModifierKeys::altModifier }.press().release();
    ASSERT_EQ (sliceArgs.size(), 1u);
    // The sensitivity is not a sampler parameter: the cell sends a slicing request with the value
    // as an argument, and Alt-click returns it to 0.5.
    EXPECT_EQ (juce::JSON::toString (sliceArgs[0], true), "{\"sensitivity\": 0.5}");

    // A typed number is accepted as a percentage or as a fraction: "35" and "35%" are divided by
    // 100, while "0.35" is taken as it stands.
    for (auto* typed : { "35", "0.35", "35%" })
    {
        sliceArgs.clear();
        sens.enter (typed);
        ASSERT_EQ (sliceArgs.size(), 1u) << typed;
        EXPECT_DOUBLE_EQ ((double) sliceArgs[0]["sensitivity"], 0.35) << typed;
    }

    // Typed values out of range are stored and committed clamped.
    commits.clear();
    bpm.enter ("900");
    EXPECT_DOUBLE_EQ (bpm.value, 400.0);
    ASSERT_EQ (commits.size(), 1u);
    EXPECT_DOUBLE_EQ ((double) commits[0].second, 400.0);
}

TEST_F (AppSamplerEditorTest, RateBeatsSnapAndTheTempoChips)
{
    auto& v = open();
    struct Case { double given, written; };
    // Rates in beats are written as fixed steps: 3 becomes 4, while 0.03 and 40 lie beyond the
    // ends and become 0.0625 and 16.
    for (auto c : { Case { 3.0, 4.0 }, Case { 0.03, 0.0625 }, Case { 40.0, 16.0 } })
    {
        commits.clear();
        v.liveSet ("lfo_rate_beats", c.given);
        EXPECT_DOUBLE_EQ ((double) state()["lfo_rate_beats"], c.written) << c.given;
        // The commit gets the raw value again and must snap it by itself, so that the command
        // stores the same step that the live write showed.
        v.commit ("lfo_rate_beats", c.given);
        ASSERT_EQ (commits.size(), 1u);
        EXPECT_DOUBLE_EQ ((double) commits[0].second, c.written) << c.given;
    }

    commits.clear();
    v.halveChip.onClick();
    // Half of an unknown tempo would be 0, the same value Alt-click commits to ask for a new
    // guess, so the chip has to stay silent.
    EXPECT_TRUE (commits.empty()) << "no tempo to halve";

    struct Tempo { double bpm, factor, committed; };
    for (auto t : { Tempo { 120.0, 0.5, 60.0 }, Tempo { 87.5, 2.0, 175.0 } })
    {
        commits.clear();
        // The tempo is set without a tick, so the chip must work from the sampler's present value
        // rather than from what the cell last showed.
        sampler->setParamByName ("warp_bpm", t.bpm);
        (t.factor < 1.0 ? v.halveChip : v.doubleChip).onClick();
        ASSERT_EQ (commits.size(), 1u);
        EXPECT_EQ (commits[0].first, "warp_bpm");
        EXPECT_DOUBLE_EQ ((double) commits[0].second, t.committed);
    }
}

TEST_F (AppSamplerEditorTest, TypeInBoxNeedsAWindowAndCommitsOnlyAnEntry)
{
    auto& v = open();
    // The view is not on the desktop yet, so there is no window to hold the box and the call must
    // come back without adding a child.
    v.launchTypeIn (*v.bpmCell, v.bpmCell->getLocalBounds(), "120", [] (const juce::String&) {});
    int boxes = 0;
    for (auto* child : v.getChildren())
        boxes += dynamic_cast<juce::CallOutBox*> (child) != nullptr;
    EXPECT_EQ (boxes, 0) << "no box without a window";

    std::vector<juce::String> entries;
    for (auto* typed : { "  ", "12" })
    {
        // The content is built without its box, so calling the editor's key callbacks directly
        // tests the entry rule alone: blank text is dropped and "12" is passed on.
        SimplerEditorView::TypeInContent content (typed, [&entries] (const juce::String& t) { entries.push_back (t); });
        content.editor.setText (typed);
        content.editor.onReturnKey();
    }
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0], "12");

    SimplerEditorView::TypeInContent escaped ("5", [&entries] (const juce::String& t) { entries.push_back (t); });
    escaped.editor.onEscapeKey();
    // Still one entry: Escape discards the text even though the editor held a valid number.
    EXPECT_EQ (entries.size(), 1u);

    // In a window a double-click opens the box over the cell, prefilled; its entry is
    // committed even when unchanged.
    v.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    v.setVisible (true);
    auto& well = *v.globalWell;
    // The well is divided into 8 equal cells, so 3.5 / 8 of its width is the middle of the fourth
    // one, the voices.
    const auto voices = juce::Point<float> (3.5f * well.getWidth() / 8.0f, well.getHeight() / 2.0f);
    well.mouseDoubleClick (mouseAt (well, voices, {}, 2));

    // The box is a child of the view and the entry field sits inside the box, so the search goes
    // down two levels. Finding exactly one also shows that the double-click did not open a second
    // box.
    std::vector<SimplerEditorView::TypeInContent*> open;
    for (auto* child : v.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
            for (auto* inner : box->getChildren())
                if (auto* typeIn = dynamic_cast<SimplerEditorView::TypeInContent*> (inner))
                    open.push_back (typeIn);
    ASSERT_EQ (open.size(), 1u);
    EXPECT_EQ (open[0]->editor.getText(), "8");
    commits.clear();
    open[0]->editor.onReturnKey();
    ASSERT_EQ (commits.size(), 1u);
    EXPECT_EQ (commits[0].first, "voices");
    EXPECT_DOUBLE_EQ ((double) commits[0].second, 8.0);
    // The box closes through a posted message, not inside the Return callback, so messages are
    // pumped until it has left the view.
    EXPECT_TRUE (qtest::pumpUntil ([&v]
    {
        for (auto* child : v.getChildren())
            if (dynamic_cast<juce::CallOutBox*> (child) != nullptr)
                return false;
        return true;
    }, 3000)) << "Return closes the box";
    v.removeFromDesktop();
}

TEST_F (AppSamplerEditorTest, ChipsAndRowsAnswerOnlyInsideThemselves)
{
    SimplerEditorView::Chip chip;
    chip.setBounds (0, 0, 40, 15);
    int clicks = 0;
    chip.onClick = [&clicks] { ++clicks; };
    chip.mouseDown (mouseAt (chip, { 10.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
    // The press was inside but the release is at x = 60, past the chip's 40 pixels, so dragging
    // off the chip cancels the click.
    chip.mouseUp (mouseAt (chip, { 60.0f, 5.0f }));
    EXPECT_EQ (clicks, 0);
    chip.mouseUp (mouseAt (chip, { 10.0f, 5.0f }));
    EXPECT_EQ (clicks, 1);

    SimplerEditorView::SegRow row;
    row.labels = { "A", "B", "C", "D", "E" };
    row.rowTip = "Row";
    row.setBounds (0, 0, 184, 15);
    struct Hit { int x, segment; };
    // Five segments in 184 pixels are 36.8 wide, and their edges are rounded down to 36, 73, 110
    // and 147. Each edge pixel belongs to the segment it starts, so 72 is still segment 1 and 73
    // is segment 2.
    for (auto h : { Hit { 0, 0 }, Hit { 35, 0 }, Hit { 36, 1 }, Hit { 72, 1 }, Hit { 73, 2 }, Hit { 110, 3 }, Hit { 147, 4 }, Hit { 183, 4 } })
        EXPECT_EQ (row.segmentAt (h.x), h.segment) << h.x;

    for (int x : { 0, 60, 150 })
    {
        row.mouseMove (mouseAt (row, { (float) x, 5.0f }));
        // No tips were given for the single segments, so the row's own tip has to show wherever
        // the mouse is.
        EXPECT_EQ (row.getTooltip(), "Row");
    }
}

TEST_F (AppSamplerEditorTest, TooltipsGoThroughTheKeyNameHelper)
{
    auto& v = open();
    // The tip is a title line followed by the explanation. The tests compare the whole text, so a
    // change of wording in the view has to be repeated here.
    EXPECT_EQ (v.loopChip.getTooltip(), utf8 ("Loop\nSustains between the aqua flags while a key is held (Classic mode). Drag the flags on the wave; they stay inside START and END."));
    EXPECT_EQ (v.closeButton.getTooltip(), utf8 ("Close\nCloses the editor. The sampler keeps playing."));
    EXPECT_EQ (v.powerButton.getTooltip(),
               utf8 ("Sampler on / off\nOff = bypass: the instrument makes no sound, its settings stay. Ctrl+Z undoes."));
    EXPECT_TRUE (v.powerButton.getTooltip().contains ("Ctrl+Z"));
    EXPECT_EQ (v.bpmCell->getTooltip(),
               utf8 ("Sample BPM\nThe tempo WARP stretches from: the filename's bpm tag, else a guess from the region's length in bars. Drag up or down to correct it (Shift fine); double-click types a value; Alt-click guesses again."));
}

TEST_F (AppSamplerEditorTest, LiveWritesStayOutOfTheUndoHistoryAndTheCommitStartsFromBefore)
{
    auto& v = open();
    auto& um = edit->getUndoManager();
    const auto cutoff = (double) state()["cutoff_hz"];
    ASSERT_EQ (state()["filter_type"].toString(), "off");
    // With the history emptied, canUndo below turns true if even one live write reaches the undo
    // manager.
    um.clearUndoHistory();

    // A turned filter knob switches the filter on; both writes stay out of the history.
    for (double hz : { 800.0, 1200.0, 2400.0 })
        v.liveSet ("cutoff_hz", hz);
    EXPECT_NEAR ((double) state()["cutoff_hz"], 2400.0, 1.0);
    EXPECT_EQ (state()["filter_type"].toString(), "lp");
    EXPECT_FALSE (um.canUndo());

    // The commit puts back where the gesture started, then the (here direct) command writes.
    v.onCommit = [this, &um, cutoff] (const juce::String& k, const juce::var& x)
    {
        // If the live 2400 Hz were still in place now, the command would record no change of
        // cutoff and the undo would have no start value to return to.
        EXPECT_NEAR ((double) state()["cutoff_hz"], cutoff, 1.0) << "the start value is back when the command runs";
        EXPECT_EQ (state()["filter_type"].toString(), "off");
        // The step is opened by the command, not by the view, so putting the start values back
        // beforehand must stay out of the history too.
        um.beginNewTransaction ("set sampler");
        sampler->setParamByName (k, x);
    };
    v.commit ("cutoff_hz", 2400.0);
    EXPECT_NEAR ((double) state()["cutoff_hz"], 2400.0, 1.0);
    EXPECT_EQ (state()["filter_type"].toString(), "lp");
    um.undo();
    EXPECT_NEAR ((double) state()["cutoff_hz"], cutoff, 1.0);
    EXPECT_EQ (state()["filter_type"].toString(), "off") << "the switch to LP is part of the step";
    // One undo empties the history, which shows that neither the live writes nor the restored
    // start values left a step of their own.
    EXPECT_FALSE (um.canUndo());
}
