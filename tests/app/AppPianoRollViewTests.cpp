// The piano roll on a generated edit and clip: construction and layout, the beat spaces, the
// drum and fold rows, zoom and wheel, the grid menu, the timer, tooltips, spoken zones and
// the painted picture.
#include "daw/devices/KeyFilterPlugin.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/look/PelPalette.h"
#include "daw/look/SpokenZones.h"
#include "daw/noteeditors/PianoRollView.h"

#include "engine/model/PluginManager.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/DrumPads.h"
#include "tests/support/EditFixture.h"
#include "tests/support/MessageLoop.h"

namespace te = tracktion::engine;

namespace apppianorollview_detail
{
    // Paints the component and its children into an image without a window. The size is at least 1
    // by 1, so an empty component still gives a valid image.
    juce::Image rollRender (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, std::max (1, c.getWidth()), std::max (1, c.getHeight()), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }

    // Compares red, green and blue one by one and leaves alpha out; the tolerance absorbs rounding
    // when translucent colours are blended.
    bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }
}

using apppianorollview_detail::rollRender;

class AppPianoRollView : public qtest::EditTest
{
protected:
    // A plain pointer: the track owns the clip, so a test that removes the clip must hold a
    // reference of its own.
    te::MidiClip* clip = nullptr;

    void SetUp() override
    {
        qtest::EditTest::SetUp();
        auto& plugins = engine->getPluginManager();
        // The drum rack tests need these plugin types, which must be registered before a rack is
        // built from them.
        plugins.createBuiltInType<te::DeviceChainPlugin>();
        plugins.createBuiltInType<te::SimplerPlugin>();
        plugins.createBuiltInType<te::KeyFilterPlugin>();
        // The lane height is shared by all views and one test changes it, so every test starts
        // from 70. The layout numbers below count on it.
        PianoRollView::laneHeightRef() = 70;
        clip = makeClip (4.0);    // 8 beats at 120 BPM
    }

    void TearDown() override
    {
        // Both the flag and the pending note-offs live outside the view. They are cleared before
        // the base class tears down.
        dawui::spokenZonesForced() = false;
        PianoRollView::flushLateNoteOffs();
        qtest::EditTest::TearDown();
    }

    te::MidiClip* makeClip (double seconds, int trackIndex = 0)
    {
        return track (trackIndex).insertMIDIClip ("Clip", { te::TimePosition(), te::TimePosition::fromSeconds (seconds) }).get();
    }

    // Adds to the fixture's clip unless another is given; no undo manager is passed, so these
    // notes leave no undo step.
    void note (int pitch, double start, double length = 1.0, int velocity = 100, te::MidiClip* on = nullptr)
    {
        (on != nullptr ? on : clip)->getSequence().addNote (pitch, te::BeatPosition::fromBeats (start),
                                                            te::BeatDuration::fromBeats (length), velocity, 0, nullptr);
    }

    std::unique_ptr<PianoRollView> roll (int w = 1000, int h = 500, te::MidiClip* on = nullptr)
    {
        auto view = std::make_unique<PianoRollView> (*edit, on != nullptr ? *on : *clip);
        // The timer asks this whether a button is down. Answering no keeps the tests independent
        // of the real mouse and lets a tick end an open gesture.
        view->mouseButtonsHeld = [] { return false; };
        view->setBounds (0, 0, w, h);
        return view;
    }

    // Calls the timer body directly, so a test decides exactly how many ticks have passed.
    static void tick (PianoRollView& v, int n = 1)
    {
        for (int i = 0; i < n; ++i)
            v.timerCallback();
    }
};

// The centre is the middle of the lowest and highest pitch, rounded down, and the top lies 12
// above it, at most 127. For 116 and 127 that is 121, and 133 is cut to 127. An empty clip centres
// on 60. No bounds are set, so this is the constructor's work alone.
TEST_F (AppPianoRollView, ConstructionCentresOnTheNotesAndCapsTheTopPitch)
{
    struct Case { std::vector<int> pitches; int centre, top; };
    const Case cases[] { { {}, 60, 72 }, { { 36, 48 }, 42, 54 }, { { 100, 120 }, 110, 122 }, { { 116, 127 }, 121, 127 } };

    for (auto& c : cases)
    {
        clip->getSequence().clear (nullptr);

        for (int p : c.pitches)
            note (p, 0.0);

        PianoRollView view (*edit, *clip);
        EXPECT_EQ (view.centrePitch, c.centre);
        EXPECT_EQ (view.topPitch, c.top);
        EXPECT_EQ (view.topPitchFrac, 0.0);
    }
}

// A beat here is the unit of the signature's lower number. In 6/8 it is an eighth, so a sixteenth
// is 0.5 beats and a bar is 6.
TEST_F (AppPianoRollView, DefaultGridIsTheSixteenthOfTheSignature)
{
    EXPECT_DOUBLE_EQ (roll()->gridBeats, 0.25);
    EXPECT_EQ (roll()->gridText(), "1/16");
    edit->tempoSequence.getTimeSig (0)->setStringTimeSig ("6/8");
    // A new view is made because the default grid is tested as it stands at opening, after the
    // signature changed.
    auto view = roll();
    EXPECT_DOUBLE_EQ (view->gridBeats, 0.5);
    EXPECT_EQ (view->gridText(), "1/16");
    EXPECT_DOUBLE_EQ (view->gridDivBeats (0), 6.0);
}

TEST_F (AppPianoRollView, RowHeightsAndTopPitchClamps)
{
    // Rows mode: 100 fold rows in a 600 px grid are raised to 12 px; 3 are capped at 44.
    for (int p = 0; p < 100; ++p)
        note (p, 0.0);

    // The extra 62 px are the part above the grid and 70 px the lane, which leaves 600 px for
    // rows. 100 rows would get 6 px each, and 3 rows 200 px each, so both limits come into play.
    auto view = roll (1000, 600 + 62 + 70);
    ASSERT_EQ (view->gridArea().getHeight(), 600);
    view->foldAction();
    ASSERT_TRUE (view->rowsMode());
    EXPECT_EQ (view->rowHF(), 12.0);
    // The list is cut by hand, so only the height calculation is tested and not the way the rows
    // are gathered.
    view->foldRows.resize (3);
    EXPECT_EQ (view->rowHF(), 44.0);

    view->foldAction();    // back to chromatic
    ASSERT_FALSE (view->rowsMode());
    view->setTopPitchF (200.0);
    EXPECT_EQ (view->topPitch, 127);
    EXPECT_EQ (view->topPitchFrac, 0.0);

    view->setSize (1000, 62 + 70 + 240);    // 20 rows of 12 px
    // With 20 rows visible the lowest possible top is 19, where pitch 0 sits on the last row. A
    // top of 3.5 would show rows below 0.
    view->setTopPitchF (3.5);
    EXPECT_DOUBLE_EQ (view->topPitch - view->topPitchFrac, 19.0);
    EXPECT_EQ (view->lowestVisiblePitch(), 0);
}

// x 10 is left of the grid, which begins at 64, and gives 0. x 5000 is far to the right and gives
// 8, the clip's length in beats.
TEST_F (AppPianoRollView, XToBeatClampsToTheContent)
{
    auto view = roll();
    EXPECT_EQ (view->xToBeat (10.0f), 0.0);
    EXPECT_EQ (view->xToBeat (5000.0f), 8.0);
    EXPECT_NEAR (view->xToBeat (view->beatToX (3.0)), 3.0, 1e-6);
}

// The wanted lane height is held between 40 px and what leaves the grid 60 px: at height 400 a
// wish of 300 becomes 400 - 62 - 60 = 278. At height 150 that upper limit would be 28, so the
// minimum of 40 wins and the grid gets 48.
TEST_F (AppPianoRollView, LaneAndAreasFollowTheConstants)
{
    struct Case { int height, lane, expectLane; };
    const Case cases[] { { 150, 30, 40 }, { 150, 70, 40 }, { 150, 300, 40 }, { 400, 30, 40 }, { 400, 70, 70 },
                         { 400, 300, 278 }, { 900, 30, 40 }, { 900, 70, 70 }, { 900, 300, 300 } };

    for (auto& c : cases)
    {
        PianoRollView::laneHeightRef() = c.lane;
        // The shared height is set first, because the view lays itself out when it gets its
        // bounds.
        auto view = roll (800, c.height);
        SCOPED_TRACE (juce::String (c.height) + " / " + juce::String (c.lane));
        EXPECT_EQ (view->laneH(), c.expectLane);
        EXPECT_EQ (view->gridArea(), juce::Rectangle<int> (64, 62, 736, std::max (c.height - 62 - c.expectLane, 0)));
        EXPECT_EQ (view->velArea(), juce::Rectangle<int> (64, c.height - c.expectLane + 2, 736, c.expectLane - 2));
    }
}

// The right-hand controls are placed from the view's right edge, so these x values hold for a
// width of 800. The scale chip has its place even while it is hidden.
TEST_F (AppPianoRollView, HeaderControlsAreLaidOutWithTheirTooltips)
{
    auto view = roll (800, 400);
    EXPECT_EQ (view->closeButton.getBounds(), juce::Rectangle<int> (781, 7, 16, 16));
    EXPECT_EQ (view->gridChip.getBounds(), juce::Rectangle<int> (728, 4, 44, 22));
    EXPECT_EQ (view->foldChip.getBounds(), juce::Rectangle<int> (682, 4, 44, 22));
    EXPECT_EQ (view->scaleChip.getBounds(), juce::Rectangle<int> (632, 4, 48, 22));
    EXPECT_EQ (view->namesButton.getBounds(), juce::Rectangle<int> (2, 32, 20, 14));
    EXPECT_EQ (view->auditionToggle.getBounds(), juce::Rectangle<int> (24, 32, 20, 14));
    EXPECT_EQ (view->gridChip.getTooltip(), "Grid / snap division");
    EXPECT_EQ (view->foldChip.getTooltip(), "Fold: show only the pitches this clip uses");
    EXPECT_EQ (view->scaleChip.getTooltip(), "Scale: highlight the project key and snap notes to it");
    EXPECT_EQ (view->namesButton.getTooltip(), "Note names: label every key (off = only the octave Cs, on the note ruler)");
    EXPECT_EQ (view->auditionToggle.getTooltip(), "Audition: hear notes while clicking / dragging in the roll");

    // SCALE shows only once the key is no longer the untouched default.
    EXPECT_FALSE (view->scaleChip.isVisible());
    // Changing the one existing pitch setting is enough to make the key count as set; the chip
    // follows on the next timer tick, not at once.
    edit->pitchSequence.getPitch (0)->setPitch (62);
    tick (*view);
    EXPECT_TRUE (view->scaleChip.isVisible());
}

// Song positions are folded into the clip's 2-beat loop. The transport loop starts at beat 5, and
// 5 less two full passes of 2 gives roll beat 1.0; its length of one beat is kept.
TEST_F (AppPianoRollView, BeatSpacesOfALoopingClip)
{
    // A clip of 8 beats looping over beats 0..2 of its content; the transport loop over 5..6.
    clip->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (2.0) });
    ASSERT_TRUE (clip->isLooping());
    auto view = roll();
    edit->getTransport().setLoopRange ({ te::TimePosition::fromSeconds (2.5), te::TimePosition::fromSeconds (3.0) });
    const auto [a, b] = view->loopBraceRollBeats();
    EXPECT_NEAR (a, 1.0, 1e-6);
    EXPECT_NEAR (b - a, 1.0, 1e-6);

    // The playhead at beat 5 lies in the third pass: roll beat 0.5 is clip beat 4.5.
    edit->getTransport().setPosition (te::TimePosition::fromSeconds (2.5));
    EXPECT_NEAR (view->rollBeatToClipBeat (0.5), 4.5, 1e-6);
    EXPECT_NEAR (view->playheadRollBeat(), 1.0, 1e-6);
}

// Both hooks are replaced, so no real recording is needed. A refused seek leaves the playhead
// where it was and reports exactly one message; once the recording flag is off, the same call goes
// to beat 3.0, which is 1.5 s.
TEST_F (AppPianoRollView, SeekSnapsToTheGridAndRefusesWhileATakeRecords)
{
    auto view = roll();
    juce::StringArray said;
    bool recording = true;
    view->takeHold.isRecording = [&recording] (te::Edit&) { return recording; };
    view->takeHold.report = [&said] (const juce::String& s) { said.add (s); };

    view->seekToBeat (3.1);
    EXPECT_EQ (edit->getTransport().getPosition().inSeconds(), 0.0);
    EXPECT_EQ (said, juce::StringArray (juce::String::fromUTF8 ("recording \xe2\x80\x94 stop to move the playhead (a move would end the take)")));

    recording = false;
    view->seekToBeat (3.1);
    EXPECT_NEAR (edit->getTransport().getPosition().inSeconds(), 1.5, 1e-6);    // beat 3.0
}

// Rows run from the highest pitch to the lowest, as on the keyboard. Fold, scale and note names
// have no use with pads and are hidden, and the audition toggle moves into the place of the names
// button.
TEST_F (AppPianoRollView, DrumRowsComeFromTheRackAndFollowIt)
{
    auto samplers = app_drum_pads::addDrumRack (*edit, track (0), { 36, 38, 42 });
    auto view = roll();
    ASSERT_EQ (view->drumRows.size(), 3u);
    EXPECT_EQ (view->drumRows[0].pitch, 42);
    EXPECT_EQ (view->drumRows[1].pitch, 38);
    EXPECT_EQ (view->drumRows[2].pitch, 36);
    EXPECT_FALSE (view->foldChip.isVisible());
    EXPECT_FALSE (view->scaleChip.isVisible());
    EXPECT_FALSE (view->namesButton.isVisible());
    EXPECT_EQ (view->auditionToggle.getBounds(), juce::Rectangle<int> (2, 32, 20, 14));

    // Equal pads read again do not lay out; a renamed pad does, on the next tick.
    const int before = view->relayoutCount;
    tick (*view, 3);
    EXPECT_EQ (view->relayoutCount, before);

    juce::ignoreUnused (samplers);
    bool renamed = false;

    // Each pad keeps its name on a key filter inside the rack. Only the first one found is
    // renamed.
    for (auto* plugin : edit->getRackList().getRackType (0)->getPlugins())
        if (auto* key = dynamic_cast<te::KeyFilterPlugin*> (plugin); key != nullptr && ! renamed)
        {
            key->state.setProperty ("padName", "Snare Two", nullptr);
            renamed = true;
        }

    ASSERT_TRUE (renamed);
    tick (*view);
    EXPECT_EQ (view->relayoutCount, before + 1);

    // Flashes light drum rows only.
    view->flashRow (61);
    EXPECT_EQ (view->flashPitch, -1);
    view->flashRow (42);
    EXPECT_EQ (view->flashPitch, 42);
    view->flashRow (38);
    // The flash goes out by itself a little later, which needs a running message loop rather than
    // direct ticks.
    EXPECT_TRUE (qtest::pumpUntil ([&view] { return view->flashPitch == -1; }, 3000));
}

// The doubled 60 gives one row, and the rows run from high to low. Pitch 60 is named C3 here.
TEST_F (AppPianoRollView, FoldShowsThePitchesInUseAndSwitchesOffWithoutThem)
{
    for (auto p : { 60, 64, 67, 60 })
        note (p, 0.0);

    auto view = roll();
    view->foldAction();
    ASSERT_TRUE (view->foldOn);
    ASSERT_EQ (view->foldRows.size(), 3u);
    EXPECT_EQ (view->foldRows[0].second, "G3");
    EXPECT_EQ (view->foldRows[1].second, "E3");
    EXPECT_EQ (view->foldRows[2].second, "C3");

    clip->getSequence().clear (nullptr);
    // The timer gets up to 15 ticks to notice that the clip is empty; the test does not ask for it
    // on the first one.
    tick (*view, 15);
    EXPECT_FALSE (view->foldOn);

    view->foldAction();    // nothing to fold
    EXPECT_FALSE (view->foldOn);
}

// Notes at 48, 60 and 72 have their middle at 60. The first view has not centred yet, so the top
// follows from the visible rows: 60 plus half their number, rounded down.
TEST_F (AppPianoRollView, LeavingDrumModeCentresOnTheNotes)
{
    for (int p = 48; p <= 72; p += 12)
        note (p, 0.0);

    app_drum_pads::addDrumRack (*edit, track (0), { 36 });
    auto view = roll();
    ASSERT_FALSE (view->drumRows.empty());
    view->leaveDrumMode();
    // It opened in drum-kit mode, so this layout centres on 60.
    EXPECT_EQ (view->centrePitch, 60);
    const int visible = (int) std::floor (view->gridArea().getHeight() / view->rowHF());
    EXPECT_NEAR (view->topPitch - view->topPitchFrac, 60 + visible / 2, 1e-9);

    // A view that centred before keeps the top pitch of 72 that leaving sets.
    auto* other = makeClip (4.0, 1);

    for (int p = 48; p <= 72; p += 12)
        note (p, 0.0, 1.0, 100, other);

    auto plain = roll (1000, 500, other);
    ASSERT_TRUE (plain->centred);
    // The drum row is put in by hand: this track has no rack, so the view opened in chromatic mode
    // and had already centred on the notes.
    plain->drumRows.push_back ({ 36, "Kick" });
    plain->leaveDrumMode();
    EXPECT_EQ (plain->topPitch, 72);
    EXPECT_EQ (plain->topPitchFrac, 0.0);
}

// Zooming must keep the beat under the pointer at its place, and the zoom stays between 1 and an
// upper limit that grows with the clip: 64 for 8 beats, 128 for 32.
TEST_F (AppPianoRollView, WheelZoomsAroundThePointerWithinItsLimits)
{
    auto view = roll();
    const float x = 500.0f;
    view->zoomAround (x, 4.0);    // away from zoom 1 so that the scroll clamp leaves room
    const double beat = view->xToBeat (x);
    const double zoom = view->hZoom;
    view->applyWheelBody ({ x, 200.0f }, true, false, false, 0.0f, 0.1f, false, false);
    EXPECT_DOUBLE_EQ (view->hZoom, zoom * 1.15);
    EXPECT_NEAR (view->xToBeat (x), beat, 1e-6);

    // 80 steps of 1.15 would multiply the zoom by many thousands, so both loops are certain to run
    // into their limits.
    for (int i = 0; i < 80; ++i)
        view->applyWheelBody ({ x, 200.0f }, true, false, false, 0.0f, 0.1f, false, false);

    EXPECT_EQ (view->hZoom, 64.0);

    for (int i = 0; i < 80; ++i)
        view->applyWheelBody ({ x, 200.0f }, true, false, false, 0.0f, -0.1f, false, false);

    EXPECT_EQ (view->hZoom, 1.0);

    auto longClip = makeClip (16.0, 1);    // 32 beats
    auto wide = roll (1000, 500, longClip);
    wide->zoomAround (x, 1000.0);
    EXPECT_EQ (wide->hZoom, 128.0);

    // Pinch, and the smooth factors.
    view->hZoom = 2.0;
    const auto e = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, 200.0f }, {}, 1.0f, 0, 0, 0, 0,
                                     view.get(), view.get(), juce::Time::getCurrentTime(), { x, 200.0f }, juce::Time::getCurrentTime(), 1, false);
    view->mouseMagnify (e, 2.0f);
    EXPECT_NEAR (view->hZoom, 4.0, 1e-9);
    const double pinched = view->hZoom;
    // A tiny smooth movement must leave the zoom exactly as it was, while a huge one is capped at
    // a factor of 1.5 for a single event, here from 4 to 6.
    view->applyWheelBody ({ x, 200.0f }, true, false, false, 0.0f, 1.0e-20f, true, false);
    EXPECT_EQ (view->hZoom, pinched);
    view->applyWheelBody ({ x, 200.0f }, true, false, false, 0.0f, 5.0f, true, false);
    EXPECT_NEAR (view->hZoom, pinched * 1.5, 1e-9);
}

TEST_F (AppPianoRollView, WheelScrollsRowsTimeAndPitches)
{
    for (int p = 30; p < 60; ++p)
        note (p, 0.0);

    // 30 pitches in a 120 px grid stay at the 12 px minimum, so 10 rows show and there is room to
    // scroll.
    auto view = roll (1000, 62 + 70 + 120);    // 10 fold rows of 12 px
    view->foldAction();
    ASSERT_TRUE (view->rowsMode());
    view->rowScroll = 5;
    view->applyWheelBody ({ 9.0f, 100.0f }, false, false, false, 0.0f, 0.05f, false, false);
    EXPECT_EQ (view->rowScroll, 4);    // over the note ruler too, and 0.3 rows still moves one

    // A horizontal swipe scrolls time; with Ctrl it does nothing.
    view->zoomAround (500.0f, 4.0);
    // Ctrl belongs to zooming, so a sideways movement with it must not change the scroll at all.
    const double scroll = view->scrollBeats;
    view->applyWheelBody ({ 500.0f, 100.0f }, true, false, false, 0.2f, 0.0f, true, false);
    EXPECT_EQ (view->scrollBeats, scroll);
    view->applyWheelBody ({ 500.0f, 100.0f }, false, false, false, -0.2f, 0.0f, true, false);
    // The swipe counts as a share of the visible time: at zoom 4 the 8 beats show 2 at once, and
    // 0.2 of that is 0.4 beats.
    EXPECT_NEAR (view->scrollBeats, scroll + 0.2 * 8.0 / view->hZoom, 1e-6);

    // Chromatic with Alt: a horizontal swipe zooms nothing and scrolls nothing.
    view->foldAction();
    ASSERT_FALSE (view->rowsMode());
    const double top = view->topPitch - view->topPitchFrac, vz = view->vZoom, s2 = view->scrollBeats;
    view->applyWheelBody ({ 500.0f, 100.0f }, false, true, false, 0.2f, 0.0f, true, false);
    EXPECT_EQ (view->topPitch - view->topPitchFrac, top);
    EXPECT_EQ (view->vZoom, vz);
    EXPECT_EQ (view->scrollBeats, s2);
}

TEST_F (AppPianoRollView, FitsResetOrSpanTheNotes)
{
    // The content repeats over beats 0 to 2, so the note at beat 4 is never reached and must not
    // widen the time that is fitted.
    clip->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (2.0) });
    note (64, 4.0);    // beyond the loop end
    auto view = roll();
    view->zoomAround (500.0f, 4.0);
    view->vZoom = 2.0;
    view->zoomToNotes();
    EXPECT_EQ (view->hZoom, 1.0);
    EXPECT_EQ (view->scrollBeats, 0.0);
    EXPECT_EQ (view->vZoom, 2.0);

    note (64, 0.5);
    view->fitRowsToNotes();
    // The grid is 500 - 62 - 70 = 368 px high, and 368 / 36 is about 10.2, so the cap of 6
    // applies. Both notes have pitch 64; its neighbours must show as well.
    EXPECT_DOUBLE_EQ (view->vZoom, std::min (view->gridArea().getHeight() / 36.0, 6.0));
    EXPECT_TRUE (view->pitchVisible (63) && view->pitchVisible (64) && view->pitchVisible (65));
}

// Ticks are set by comparing lengths in beats, so two entries of equal length are both ticked, and
// the chip shows the first that fits.
TEST_F (AppPianoRollView, GridMenuListsAndTicksTheDivisions)
{
    auto view = roll();
    auto menu = view->gridMenu();
    juce::StringArray items;
    juce::String ticked;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        items.add (item.isSeparator ? "-" : item.text);

        if (item.isTicked)
            ticked << item.text << ";";
    }

    EXPECT_EQ (items.joinIntoString (","), "1 bar,1/2,1/4,1/8,1/16,1/32,-,1/4T,1/8T,1/16T");
    EXPECT_EQ (ticked, "1/16;");
    // chooseGridDiv counts from 1 and skips the separator, so 8 is "1/8T", a third of a beat.
    // gridDivBeats, by contrast, counts from 0.
    view->chooseGridDiv (8);
    EXPECT_NEAR (view->gridBeats, 1.0 / 3.0, 1e-12);
    EXPECT_EQ (view->gridChip.label, "1/8T");

    // 2/4: "1 bar" and "1/2" are both 2 beats, both ticked, the chip reads "1 bar".
    edit->tempoSequence.getTimeSig (0)->setStringTimeSig ("2/4");
    // Entry 2 is "1/2", two beats and thus a whole bar in 2/4, which is why the chip names the bar
    // although the half was chosen.
    view->chooseGridDiv (2);
    ticked.clear();

    const auto menu2 = view->gridMenu();

    for (juce::PopupMenu::MenuItemIterator it (menu2); it.next();)
        if (it.getItem().isTicked)
            ticked << it.getItem().text << ";";

    EXPECT_EQ (ticked, "1 bar;1/2;");
    EXPECT_EQ (view->gridChip.label, "1 bar");
}

// One tick handles three things: a gesture with no button held is ended, a changed transport loop
// is noticed, and a clip that left its track closes the roll.
TEST_F (AppPianoRollView, TimerClosesWhenTheClipLeavesAndClearsLostGestures)
{
    auto view = roll();
    int closes = 0;
    view->onClose = [&closes] { ++closes; };
    view->marqueeActive = true;
    tick (*view);
    EXPECT_FALSE (view->marqueeActive);
    EXPECT_EQ (closes, 0);

    // The loop key changes with the loop end and with the looping switch.
    const auto key = view->loopKey;
    // The end moves to just 2.001 s, so the key has to take in fine differences; switching looping
    // alone must change it too.
    edit->getTransport().setLoopRange ({ te::TimePosition(), te::TimePosition::fromSeconds (2.001) });
    tick (*view);
    EXPECT_NE (view->loopKey, key);
    const auto key2 = view->loopKey;
    edit->getTransport().looping = ! edit->getTransport().looping.get();
    tick (*view);
    EXPECT_NE (view->loopKey, key2);

    // Holds the clip alive after it is taken off its track, since the view still refers to it.
    te::MidiClip::Ptr keep (clip);
    clip->removeFromParent();
    view->marqueeActive = true;
    tick (*view);
    EXPECT_EQ (closes, 1);
    // The marquee flag set before the tick is still there: after calling onClose the timer returns
    // at once and does not touch the rest.
    EXPECT_TRUE (view->marqueeActive);    // nothing else that tick
}

// The point alone picks the text: the beat ruler on top, the note ruler at the far left, and none
// over the grid. In drum mode the note ruler has no text, since the zoom it describes is for
// pitches.
TEST_F (AppPianoRollView, RulerTooltips)
{
    auto view = roll();
    const juce::String beat ("Beat ruler\nDrag down to zoom in, up to zoom out, sideways to scroll. Scroll here to zoom; click to move the "
                             "playhead; double-click to show the whole clip.");
    EXPECT_EQ (view->tooltipAt ({ 300, 35 }), beat);
    EXPECT_EQ (view->tooltipAt ({ 9, 100 }),
               "Note ruler\nDrag sideways to zoom the rows (right = bigger), up or down to scroll. Scroll here to zoom; "
               "double-click to fit the notes. (Alt-scroll and Alt+= / Alt+- work anywhere.)");
    EXPECT_EQ (view->tooltipAt ({ 300, 200 }), "");

    app_drum_pads::addDrumRack (*edit, track (0), { 36 });
    auto drums = roll();
    EXPECT_EQ (drums->tooltipAt ({ 9, 100 }), "");
    EXPECT_EQ (drums->tooltipAt ({ 300, 35 }), beat);
}

// Spoken beats count from 1, so a note at 0.0 is "beat 1.00". A length of one is said as
// "quarter", any other here as "quarters".
TEST_F (AppPianoRollView, SpokenZonesNameTheNotes)
{
    dawui::spokenZonesForced() = true;
    note (60, 0.0, 1.0, 100);
    note (62, 1.0, 2.0, 90);
    auto view = roll();
    EXPECT_EQ (view->spokenNote (*clip->getSequence().getNotes()[0]), "C3, beat 1.00, 1.00 quarter, velocity 100");
    EXPECT_EQ (view->spokenNote (*clip->getSequence().getNotes()[1]), "D3, beat 2.00, 2.00 quarters, velocity 90");
    view->syncSpokenZones();
    ASSERT_EQ (view->spokenZones.size(), 2);
    EXPECT_EQ (view->spokenZones.zoneAt (0)->getHelpText(), "Note. Press to select it.");

    clip->getSequence().clear (nullptr);

    for (int i = 0; i < 300; ++i)
        note (60, i * 0.02, 0.0001);    // narrower than 3 px

    view->syncSpokenZones();
    ASSERT_EQ (view->spokenZones.size(), 256);
    EXPECT_EQ (view->spokenZones.zoneAt (0)->getWidth(), 3);

    // Switching speech off must also remove the zones that exist, not only stop new ones.
    dawui::spokenZonesForced() = false;
    view->syncSpokenZones();
    EXPECT_EQ (view->spokenZones.size(), 0);
}

// Labels read bar, beat, sixteenth, and parts at the end that equal 1 are left out. The beat is
// first rounded to the nearest quarter of a beat: 7.01 is read as 7.0, "2.4", and 7.9 as 8.0, the
// start of bar 3.
TEST_F (AppPianoRollView, RulerLabelsAndBars)
{
    auto view = roll();
    view->rebuildBars (8.0);
    struct Case { double beat; const char* text; };
    const Case cases[] { { 0.0, "1" }, { 1.0, "1.2" }, { 4.0, "2" }, { 5.0, "2.2" }, { 4.25, "2.1.2" }, { 4.5, "2.1.3" },
                         { 7.01, "2.4" }, { 7.9, "3" }, { 3.0 - 0.1, "1.4" } };

    for (auto& c : cases)
        EXPECT_EQ (view->rulerLabel (c.beat), c.text) << c.beat;
}

// 100000 beats would need over 16000 bars of 6 beats, so the cap ends the list. 4096 bars reach
// beat 24576, well before the second signature at 60000, and beat 7 lies in the second bar, which
// starts at 6.
TEST_F (AppPianoRollView, BarListFollowsSignaturesAndStopsAt4096)
{
    edit->tempoSequence.getTimeSig (0)->setStringTimeSig ("6/8");
    edit->tempoSequence.insertTimeSig (te::BeatPosition::fromBeats (60000.0));
    auto view = roll();
    view->rebuildBars (100000.0);
    ASSERT_EQ (view->bars.size(), 4096u);
    EXPECT_EQ (view->bars[1].start, 6.0);
    EXPECT_EQ (view->barAt (7.0).number, 2);
}

// Samples single pixels of an offscreen render, each a few px inside its row to miss the lines
// between rows.
TEST_F (AppPianoRollView, PaintingShowsScaleRowsNotesAndThePlayhead)
{
    using apppianorollview_detail::near;
    edit->pitchSequence.getPitch (0)->setPitch (60);
    edit->pitchSequence.insertPitch (te::BeatPosition::fromBeats (100.0), 0);    // a set key: C major
    note (64, 0.0, 2.0, 127);
    auto view = roll (1000, 500);
    ASSERT_TRUE (view->keyIsSet());
    // One tick lets the view take in the state of the edit before it is painted.
    view->timerCallback();
    auto image = rollRender (*view);

    // 61 is outside C major, so its row is darkened and its key is black. x 900 is well past the
    // note, and x 200 lies inside it, as beats 0 to 2 cover about 64 to 298.
    const int yCs = (int) view->pitchTopY (61) + 3, yD = (int) view->pitchTopY (62) + 3, yE = (int) view->pitchTopY (64) + 4;
    EXPECT_TRUE (near (image.getPixelAt (900, yCs), PelPalette::panel.darker (0.45f))) << image.getPixelAt (900, yCs).toDisplayString (true);
    EXPECT_TRUE (near (image.getPixelAt (40, yCs), juce::Colours::black));
    // Full velocity, 127, gives the last layer an alpha of 1, so it hides the layers below it.
    const auto noteFill = PelPalette::panel.brighter (0.1f).overlaidWith (PelPalette::accent.withAlpha (0.04f))
                                      .overlaidWith (PelPalette::accent.withAlpha (1.0f));
    EXPECT_TRUE (near (image.getPixelAt (200, yE), noteFill, 8)) << image.getPixelAt (200, yE).toDisplayString (true);

    view->scaleChip.onClick();    // SCALE off: D is a white key
    image = rollRender (*view);
    EXPECT_TRUE (near (image.getPixelAt (24, yD), juce::Colours::white));

    // The playhead inside the clip.
    edit->getTransport().setPosition (te::TimePosition::fromSeconds (1.0));
    image = rollRender (*view);
    // One second is beat 2. The playhead's column is rounded down and must match its colour
    // exactly, without a tolerance.
    const int x = (int) std::floor (view->beatToX (2.0));
    EXPECT_EQ (image.getPixelAt (x, 300), juce::Colour (0xffe8913a));

    // Header label.
    view->selection.add (clip->getSequence().getNotes()[0]);
    note (65, 3.0);
    view->selection.add (clip->getSequence().getNotes()[1]);
    EXPECT_EQ (view->modeLabel(), juce::String::fromUTF8 ("2 NOTES \xc2\xb7 MIDI"));
}

// The sounding note is faked by setting the pitch. Its note-off has to outlive the view that
// started it, so it is counted outside the view, and the flush at shutdown must bring that count
// to zero.
TEST_F (AppPianoRollView, ClosingWithASoundingNoteLeavesALateNoteOffThatShutDownEnds)
{
    auto view = roll();
    view->auditionPitch = 60;
    view.reset();
    EXPECT_EQ (PianoRollView::liveLateNoteOffs(), 1);
    PianoRollView::flushLateNoteOffs();
    EXPECT_EQ (PianoRollView::liveLateNoteOffs(), 0);
}

TEST_F (AppPianoRollView, AClipChangedFromOutsideIsRepaintedWithItsNewLength)
{
    // Counts real paint calls. The view is put on the desktop because a repaint request reaches
    // paint only through a window.
    struct CountingRoll : public PianoRollView
    {
        using PianoRollView::PianoRollView;
        int paints = 0;
        void paint (juce::Graphics& g) override { ++paints; PianoRollView::paint (g); }
    };

    CountingRoll view (*edit, *clip);
    view.mouseButtonsHeld = [] { return false; };
    view.setBounds (0, 0, 1000, 500);
    view.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    view.setVisible (true);

    // One round of work: the timer notices a change, the window paints what is pending, and 20 ms
    // of messages run the rest.
    const auto settle = [&view]
    {
        view.timerCallback();
        if (auto* peer = view.getPeer())
            peer->performAnyPendingRepaintsNow();
        qtest::pumpFor (20);   // lets the repaint's posted follow-ups run; the view is settled twice before it is read
    };
    ASSERT_NE (view.getPeer(), nullptr);
    // The first paints after opening must be over before counting starts, or the case without a
    // change would see them.
    settle();
    settle();

    struct Case { const char* what; std::function<void()> change; bool repaints; };
    // The cases run in order on one clip, each on top of the last. Those without a change come
    // first and last, which shows that the view rests both before any edit and after several.
    const Case cases[] = {
        { "nothing changed", [] {}, false },
        { "the clip lengthened", [this] { clip->setEnd (te::TimePosition::fromSeconds (8.0), true); }, true },
        { "the clip moved", [this] { clip->setStart (te::TimePosition::fromSeconds (2.0), false, true); }, true },
        { "the clip's loop set", [this] { clip->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (4.0) }); }, true },
        { "nothing changed again", [] {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int before = view.paints;
        c.change();
        settle();
        EXPECT_EQ (view.paints > before, c.repaints) << "paints " << before << " -> " << view.paints;
    }

    view.removeFromDesktop();
}
