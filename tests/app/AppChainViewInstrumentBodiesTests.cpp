// The instrument boxes' bodies, called directly on a plug-in box: the drum kit's pad grid,
// its pads' clicks, menus, chooser and flash; the sampler's knob texts, type-in, filter dim,
// knob places and waveform with its play range; the arpeggiator's knobs and held notes.
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/chainview/SamplerKnobTexts.h"
#include "daw/instruments/arpedit/ArpLane.h"
#include "daw/look/Alerts.h"
#include "daw/look/PelPalette.h"
#include "tests/support/ChainViewRecordingHost.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

namespace chainview_bodies_test
{
    /** The hosted entry of a kit of `pads` pads (notes 40, 41, ... named "P0", "P1", ...). */
    juce::var kitEntry (int pads)
    {
        // Builds the pad list as text: kitEntry (2) holds note 40 named "P0" and note 41 named
        // "P1". With zero pads the list stays empty and the JSON is still valid.
        juce::String list;

        for (int i = 0; i < pads; ++i)
            list << (i > 0 ? ", " : "") << R"({"note": )" << (40 + i) << R"(, "name": "P)" << i << R"("})";

        return juce::JSON::parse (R"({"index": 0, "name": "Kit", "kind": "instrument", "drumkit": [)" + list + "]}");
    }

    /** The section header and the items of a menu, as "[header]" and "text". */
    juce::StringArray menuTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray out;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // An ordinary item carries its id after the text, as in "Play=1". Since padMenuChosen
            // takes that id, comparing these strings pins the wording and the number together.
            out.add (item.isSectionHeader ? "[" + item.text + "]" : item.text + "=" + juce::String (item.itemID));
        }

        return out;
    }

    // Stands in for a real click: p is in c's own coordinates and is used both as the current
    // place and as the place the button went down, with one click and no drag.
    juce::MouseEvent press (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto t = juce::Time::getCurrentTime();
        return { source, p.toFloat(), mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, t, p.toFloat(), t, 1, false };
    }

    const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
    const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
}

namespace
{
    namespace cbt = chainview_bodies_test;

    // Turns the view's callbacks into strings in one list, so a test can check what was called, in
    // which order, and that nothing else was.
    class AppChainViewInstrumentBodies : public ::testing::Test
    {
    protected:
        chainview_test::RecordingHost host;
        std::unique_ptr<DeviceChainView> view;
        // Holds a reference to the view, which in turn refers to the host. TearDown therefore
        // drops the box first and the view after it.
        std::unique_ptr<DeviceChainView::PluginBox> box;
        juce::StringArray calls;

        void SetUp() override
        {
            view = std::make_unique<DeviceChainView> (host);
            view->nodeId = "Drums";
            view->onAuditionNote = [this] (int note) { calls.add ("audition " + juce::String (note)); };
            view->onRemovePad = [this] (int note) { calls.add ("clear " + juce::String (note)); };
            view->onPadSample = [this] (int note, const juce::String& path) { calls.add ("load " + juce::String (note) + " " + path); };
            view->onOpenPluginEditor = [this] (int index) { calls.add ("editor " + juce::String (index)); };
            // The suffix separates a live change from the commit at the end of a drag, which may
            // carry the same value.
            view->onSamplerParam = [this] (const juce::String& key, double v, bool final)
            { calls.add ("sampler " + key + "=" + juce::String (v) + (final ? " final" : "")); };
            view->onArpParam = [this] (const juce::String& key, double v, bool final)
            { calls.add ("arp " + key + "=" + juce::String (v) + (final ? " final" : "")); };
        }

        void TearDown() override
        {
            // A responder set by a test may hold references to that test's locals, so it is
            // removed before the next test can reach it.
            dawalerts::setResponder ({});
            box.reset();
            view.reset();
        }

        // Replaces the previous box, so a reference from an earlier call dangles afterwards. An
        // entry without a name gets "Box".
        DeviceChainView::PluginBox& make (const juce::var& entry, const juce::String& kind, int w, int h)
        {
            box = std::make_unique<DeviceChainView::PluginBox> (*view, 0, entry.getProperty ("name", "Box").toString(), "internal",
                                                                kind, false, entry);
            // The size comes before the knobs are laid out, because their places are worked out
            // from the box's width and height.
            box->setSize (w, h);
            box->initBodies (entry);
            box->layoutBodyKnobs();
            return *box;
        }

        // Runs a single body-drawing method, chosen by member pointer, without the rest of the
        // box. The image is filled with the background first, so a pixel the body leaves alone has
        // a known colour.
        juce::Image paintBody (void (DeviceChainView::PluginBox::*draw) (juce::Graphics&, juce::Rectangle<int>))
        {
            juce::Image image (juce::Image::ARGB, box->getWidth(), box->getHeight(), true);
            juce::Graphics g (image);
            g.fillAll (PelPalette::bg);
            (box.get()->*draw) (g, box->bodyArea());
            return image;
        }
    };
}

//==============================================================================
TEST (AppChainViewInstrumentBodiesTexts, TheSamplerKnobTextsTruncateAndRoundTheirThousandsHalfToEven)
{
    struct Case { double value; const char* hz; const char* ms; };

    // Below 1000 the fraction is cut off, towards zero for negatives: 999.6 gives 999 and -1.7
    // gives -1. From 1000 up there is one decimal with halves going to even, so 1250 gives 1.2 and
    // 1750 gives 1.8. 9950 gives 9.9 because the double nearest to 9.95 lies just under it. A
    // large negative such as -5000 keeps the plain form. The last two rows are values a bare cast
    // to int leaves undefined: they end at the lowest int and at zero.
    for (const auto& c : { Case { 999.4, "999", "999ms" },       Case { 999.6, "999", "999ms" },
                           Case { 999.9, "999", "999ms" },       Case { 1000.0, "1.0k", "1.0s" },
                           Case { 1500.0, "1.5k", "1.5s" },      Case { 2500.0, "2.5k", "2.5s" },
                           Case { 12345.0, "12.3k", "12.3s" },   Case { 19999.0, "20.0k", "20.0s" },
                           Case { 1250.0, "1.2k", "1.2s" },      Case { 1750.0, "1.8k", "1.8s" },
                           Case { 1350.0, "1.4k", "1.4s" },      Case { 9950.0, "9.9k", "9.9s" },
                           Case { 9951.0, "10.0k", "10.0s" },    Case { 12345678.0, "12345.7k", "12345.7s" },
                           Case { 0.0, "0", "0ms" },             Case { -0.4, "0", "0ms" },
                           Case { -1.5, "-1", "-1ms" },          Case { -1.7, "-1", "-1ms" },
                           Case { -5000.0, "-5000", "-5000ms" }, Case { 120.0, "120", "120ms" },
                           Case { -1.0e12, "-2147483648", "-2147483648ms" },
                           Case { std::numeric_limits<double>::quiet_NaN(), "0", "0ms" } })
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (samplerHzText (c.value), c.hz);
        EXPECT_EQ (samplerMsText (c.value), c.ms);
    }

    struct Typed { const char* text; double ms; };

    // "120ms" also ends in an s, so the parser has to tell the two units apart: seconds are
    // multiplied by 1000, milliseconds and bare numbers are not. Spaces and capitals do not
    // matter, and text without a number reads as 0.
    for (const auto& t : { Typed { "2.5s", 2500.0 }, Typed { "120ms", 120.0 }, Typed { "120", 120.0 },
                           Typed { " 1.0 S ", 1000.0 }, Typed { "40 ms", 40.0 }, Typed { "abc", 0.0 } })
        EXPECT_DOUBLE_EQ (samplerMsValue (t.text), t.ms) << t.text;
}

TEST_F (AppChainViewInstrumentBodies, TheSamplerKnobsShowTheirTextsReadThemBackAndStartFromTheEntry)
{
    // The entry gives the release alone, so attack and cutoff have to fall back to their defaults
    // of 3 ms and 20000 Hz.
    auto& b = make (juce::JSON::parse (R"({"name": "Sampler", "kind": "instrument", "peaks": [0.5],
                                          "sampler": {"release_ms": 2500, "filter_type": "off"}})"), "instrument", 360, 200);
    ASSERT_EQ (b.knobs.size(), 3);
    EXPECT_EQ (b.knobCaptions, juce::StringArray ({ "ATT", "REL", "CUT" }));
    auto& attack = *b.knobs[0];
    auto& release = *b.knobs[1];
    auto& cutoff = *b.knobs[2];

    // First values: the entry's, else the table's.
    EXPECT_EQ (attack.getValue(), 3.0);
    EXPECT_EQ (release.getValue(), 2500.0);
    EXPECT_EQ (cutoff.getValue(), 20000.0);
    EXPECT_EQ (attack.getTextFromValue (attack.getValue()), "3ms");
    EXPECT_EQ (cutoff.getTextFromValue (cutoff.getValue()), "20.0k");

    EXPECT_EQ (cutoff.getTextFromValue (1500.0), "1.5k");
    // Cut, not rounded: rounding would show 1000 in the plain form, next to a "1.0k" for the value
    // just above it.
    EXPECT_EQ (cutoff.getTextFromValue (999.9), "999");
    EXPECT_EQ (attack.getTextFromValue (2500.0), "2.5s");
    EXPECT_EQ (attack.getTextFromValue (120.0), "120ms");

    // A knob's own text typed back gives its value.
    for (double v : { 2500.0, 120.0, 4000.0 })
        EXPECT_DOUBLE_EQ (attack.getValueFromText (attack.getTextFromValue (v)), v);

    // A text in seconds holds one decimal, so 1250 ms is shown as "1.2s" and would read back as
    // 1200. The round trip above uses values that survive this.
    EXPECT_DOUBLE_EQ (release.getValueFromText ("1.2s"), 1200.0);
    EXPECT_DOUBLE_EQ (cutoff.getValueFromText ("1.5k"), 1500.0);
    EXPECT_DOUBLE_EQ (cutoff.getValueFromText ("999"), 999.0);

    // The knobs' places: 42 wide, 56 apart, right of the waveform.
    EXPECT_EQ (b.waveformArea(), juce::Rectangle<int> (8, 30, 142, 162));
    // The cutoff knob is two steps of 56 to the right of this one: 181 + 112 = 293.
    EXPECT_EQ (attack.getBounds(), juce::Rectangle<int> (181, 84, 42, 42));
    EXPECT_EQ (cutoff.getBounds(), juce::Rectangle<int> (293, 84, 42, 42));

    // A turn goes live, the end of the drag commits.
    attack.setValue (1000.0, juce::sendNotificationSync);
    // Called by hand, as no real drag takes place. The value has not moved since the live call,
    // yet it must be sent once more as final.
    attack.onDragEnd();
    EXPECT_EQ (calls, juce::StringArray ({ "sampler attack_ms=1000", "sampler attack_ms=1000 final" }));
}

TEST_F (AppChainViewInstrumentBodies, TheFilterOffDimsTheCutoffKnobAndItsCaption)
{
    // The entry carries peaks as well as the filter type, so the body has a waveform to draw
    // beside the knobs.
    auto& b = make (juce::JSON::parse (R"({"sampler": {"filter_type": "off"}, "peaks": [0.5, 0.5]})"), "instrument", 360, 200);
    ASSERT_EQ (b.knobs.size(), 3);
    EXPECT_TRUE (b.samplerFilterOff);
    EXPECT_FLOAT_EQ (b.knobs[2]->getAlpha(), 0.4f);
    EXPECT_FLOAT_EQ (b.knobs[0]->getAlpha(), 1.0f);

    // The caption under the cutoff knob is drawn in the faint colour, the others dim.
    auto captionColour = [this] (int j)
    {
        // Paints the body afresh at each call, so the colour found reflects the current filter
        // type and not an earlier picture.
        const auto image = paintBody (&DeviceChainView::PluginBox::drawSamplerBody);
        const auto k = box->knobs[j]->getBounds();
        // Text edges blend into the background, so the brightest pixel comes closest to the
        // caption's own colour. If no caption were drawn, the background itself would be returned.
        juce::Colour brightest = PelPalette::bg;

        // Searches the ten pixel rows just below the knob, and eight pixels further out on both
        // sides, as a caption can be wider than its knob.
        for (int y = k.getBottom() + 1; y < k.getBottom() + 11; ++y)
            for (int x = k.getX() - 8; x < k.getRight() + 8; ++x)
                if (const auto c = image.getPixelAt (x, y); c.getBrightness() > brightest.getBrightness())
                    brightest = c;

        return brightest;
    };

    // Both captions come from the same kind of picture, so they are compared with each other and
    // no exact palette colour is needed.
    EXPECT_LT (captionColour (2).getBrightness(), captionColour (1).getBrightness() - 0.05f);

    for (const auto* type : { "lp", "hp", "bp" })
    {
        // Swaps the settings in place and syncs, without building a new box. This shows that the
        // dimming is undone when a filter is chosen, for the knob's alpha as well as for its
        // caption.
        b.sampler = juce::JSON::parse (juce::String (R"({"filter_type": ")") + type + "\"}");
        b.syncSamplerFilterDim();
        EXPECT_FALSE (b.samplerFilterOff) << type;
        EXPECT_FLOAT_EQ (b.knobs[2]->getAlpha(), 1.0f) << type;
        EXPECT_NEAR (captionColour (2).getBrightness(), captionColour (1).getBrightness(), 0.02f) << type;
    }
}

TEST_F (AppChainViewInstrumentBodies, APlayRangeDrawsTheOuterWaveformDimAndNoPeaksShowTheDropCue)
{
    juce::String peaks;

    // Full-height peaks all the way along, so a pixel on the centre row lies within the waveform
    // wherever it is sampled.
    for (int i = 0; i < 144; ++i)
        peaks << (i > 0 ? ", " : "") << "1";

    make (juce::JSON::parse (R"({"sampler": {"start": 0.25, "end": 0.75}, "peaks": [)" + peaks + "]}"), "instrument", 360, 200);
    // Kept as a plain rectangle, so it is still usable after the second make() has replaced the
    // box. Both boxes have the same size, hence the same well.
    const auto well = box->waveformArea();
    const auto image = paintBody (&DeviceChainView::PluginBox::drawSamplerBody);
    const int centre = well.getCentreY();

    // Maps 0 to 1 onto the well's first and last pixel columns. With a well 142 wide at x 8, t =
    // 0.2 gives 141 * 0.2 = 28.2, so column 28 and x = 36.
    auto at = [&] (double t) { return image.getPixelAt (well.getX() + juce::roundToInt (t * (well.getWidth() - 1)), centre); };

    // The nearest samples stay 0.05 away from the range's edges at 0.25 and 0.75, so rounding to a
    // pixel cannot put them on the wrong side.
    for (double t : { 0.05, 0.2, 0.8, 0.95 })
    {
        const auto c = at (t);
        // A grey has nearly equal channels, while the accent is clearly greener than it is red.
        // The gap between the two channels tells them apart without naming exact colours.
        EXPECT_LT (std::abs (c.getGreen() - c.getRed()), 20) << "dim grey at " << t;
    }

    for (double t : { 0.3, 0.5, 0.7 })
    {
        const auto c = at (t);
        EXPECT_GT (c.getGreen(), c.getRed() + 60) << "the accent at " << t;
    }

    EXPECT_TRUE (qtest::x11::saveScreenshotImage (image, "chain-view-sampler-body.png"));

    // No peaks: no waveform, the cue in the well.
    make (juce::JSON::parse (R"({"sampler": {}})"), "instrument", 360, 200);
    const auto empty = paintBody (&DeviceChainView::PluginBox::drawSamplerBody);
    // A fifth of the way in, at x = 8 + 28 = 36, on the row where full peaks would have drawn the
    // waveform.
    const auto c = empty.getPixelAt (well.getX() + well.getWidth() / 5, centre);
    EXPECT_EQ (c.getGreen() - c.getRed(), PelPalette::lcd.getGreen() - PelPalette::lcd.getRed()) << "only the well's LCD";
}

//==============================================================================
TEST_F (AppChainViewInstrumentBodies, AnEmptyKitShowsSixteenPlaceholderPadsNamedByTheirNotes)
{
    // An empty list still makes this a kit: the body shows a full four by four grid in which the
    // placeholders' notes count up from 36.
    auto& b = make (juce::JSON::parse (R"({"name": "Kit", "drumkit": []})"), "instrument", 360, 200);
    EXPECT_EQ (b.shownPads(), 16);
    EXPECT_EQ (b.padColumns(), 4);
    EXPECT_EQ (b.padRows(), 4);
    EXPECT_EQ (b.padNote (0), 36);
    EXPECT_EQ (b.padName (0), "C1");
    EXPECT_EQ (b.padNote (15), 51);
    // One past the last placeholder. An index without a pad answers -1, which callers have to
    // check before using it as a note.
    EXPECT_EQ (b.padNote (16), -1);

    const auto body = b.bodyArea();
    // Pads are numbered from the bottom row upwards and from left to right, so the highest number
    // sits at the top right although y grows downwards.
    EXPECT_EQ (b.padAt ({ 10, 190 }), 0) << "bottom left";
    EXPECT_EQ (b.padAt ({ 350, 30 }), 15) << "top right";
    // Rows are 44 high, 40 for the pad and 4 for the gap. Pad 0 lies in the fourth row from the
    // top, so its y is 22 + 2 + 132 = 156, where 22 is the header's height.
    EXPECT_EQ (b.padRect (0, body), juce::Rectangle<int> (2, 22 + 2 + 44 * 3, 86, 40));

    const auto image = paintBody (&DeviceChainView::PluginBox::drawDrumBody);
    for (int pad : { 0, 5, 15 })
    {
        const auto r = b.padRect (pad, body);
        // Sampled four pixels in from the lower left corner, to stay off the pad's edge.
        EXPECT_EQ (image.getPixelAt (r.getX() + 4, r.getBottom() - 4), juce::Colour (0xff222528)) << pad;
    }

    // Nothing can be played or cleared on an empty pad, so just the load item remains. It keeps
    // the id 2 it has in the full menu.
    EXPECT_EQ (cbt::menuTexts (b.padMenu (0)), juce::StringArray ({ "[Empty pad C1  (note 36)]", "Load sample...=2" }));
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (image, "chain-view-drum-kit-empty.png"));
}

TEST_F (AppChainViewInstrumentBodies, TheGridFollowsTheKitsSize)
{
    struct Case { int pads, shown, cols, rows; };

    // Up to 4 pads take two columns, 5 to 9 take three and larger kits four. The rows are the
    // shown pads divided by the columns, rounded up: 5 over 3 gives 2. Sixteen pads fill the grid
    // exactly, while 20 show 15 and leave the sixteenth cell to the tile for the rest.
    for (const auto& c : { Case { 1, 1, 2, 1 }, Case { 4, 4, 2, 2 }, Case { 5, 5, 3, 2 }, Case { 9, 9, 3, 3 },
                           Case { 10, 10, 4, 3 }, Case { 16, 16, 4, 4 }, Case { 20, 15, 4, 4 } })
    {
        SCOPED_TRACE (c.pads);
        auto& b = make (cbt::kitEntry (c.pads), "instrument", 360, 200);
        EXPECT_EQ (b.shownPads(), c.shown);
        EXPECT_EQ (b.padColumns(), c.cols);
        EXPECT_EQ (b.padRows(), c.rows);
        EXPECT_EQ (b.moreTileRect (b.bodyArea()).isEmpty(), c.pads <= 16);
    }

    // Five pads: 0..2 on the bottom row, 3 and 4 above, one empty cell.
    auto& b = make (cbt::kitEntry (5), "instrument", 360, 200);
    const auto body = b.bodyArea();
    EXPECT_EQ (b.padRect (0, body).getY(), b.padRect (2, body).getY());
    EXPECT_GT (b.padRect (0, body).getY(), b.padRect (3, body).getY());
    EXPECT_EQ (b.padRect (3, body).getX(), b.padRect (0, body).getX());
    // Pad 4 is in the middle of the upper row, so moving its rectangle right by one pad width and
    // the gap of 4 lands on the cell that has no pad.
    const auto emptyCell = b.padRect (4, body).translated (b.padRect (1, body).getWidth() + 4, 0);
    EXPECT_EQ (b.padAt (emptyCell.getCentre()), -1);
    EXPECT_EQ (b.padNote (4), 44);
    EXPECT_EQ (b.padName (4), "P4");
    // Index 5 is the empty cell's place in the grid: it gives no note and an empty name, not a
    // placeholder like those of an empty kit.
    EXPECT_EQ (b.padNote (5), -1);
    EXPECT_EQ (b.padName (5), "");
}

TEST_F (AppChainViewInstrumentBodies, ABigKitsMoreTileOpensTheEditorAndLightsForItsHiddenPads)
{
    auto& b = make (cbt::kitEntry (20), "instrument", 360, 200);
    const auto more = b.moreTileRect (b.bodyArea());
    ASSERT_FALSE (more.isEmpty());
    // The tile takes a grid cell but is not a pad, so a hit test there must not return the index
    // 15 of a hidden one.
    EXPECT_EQ (b.padAt (more.getCentre()), -1);

    // The press is reported as handled even though nothing is called, just like the left click
    // after it.
    EXPECT_TRUE (b.padMouseDown (cbt::press (b, more.getCentre(), cbt::rightButton)));
    EXPECT_TRUE (calls.isEmpty()) << "a pop-up click on the tile does nothing";
    EXPECT_TRUE (b.padMouseDown (cbt::press (b, more.getCentre(), cbt::leftButton)));
    EXPECT_EQ (calls, juce::StringArray ("editor 0"));

    // Pad 17 plays note 57: the tile lights, and goes dark again after its moment.
    const auto dark = paintBody (&DeviceChainView::PluginBox::drawDrumBody);
    // Pads 0 to 14 are shown and play notes 40 to 54. Note 57 belongs to pad 17, which has no cell
    // of its own, so the tile has to light in its place.
    b.flashPad (57);
    EXPECT_EQ (b.flashNote, 57);
    const auto lit = paintBody (&DeviceChainView::PluginBox::drawDrumBody);
    // Near the tile's lower left corner, where its fill is compared and not its text.
    const juce::Point<int> corner (more.getX() + 3, more.getBottom() - 3);
    EXPECT_NE (lit.getPixelAt (corner.x, corner.y), dark.getPixelAt (corner.x, corner.y));
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (lit, "chain-view-drum-kit-20.png"));

    // The flash ends by itself later on, so the message loop has to run for it. The wait stops as
    // soon as the note is cleared and gives up after five seconds.
    ASSERT_TRUE (qtest::pumpUntil ([&b] { return b.flashNote == -1; }, 5000));

    // A note no pad plays lights nothing.
    b.flashPad (99);
    // The kit's notes end at 59, so 99 has no pad, and flashNote must stay at -1 instead of
    // holding a note that nothing shows.
    EXPECT_EQ (b.flashNote, -1);
}

TEST_F (AppChainViewInstrumentBodies, PadsHoverAuditionAndOpenTheirMenusBelowTheHeaderOnly)
{
    auto& b = make (cbt::kitEntry (4), "instrument", 360, 200);
    const auto body = b.bodyArea();
    const auto pad2 = b.padRect (2, body);

    // In the header row nothing is hovered or pressed.
    b.padMouseMove ({ pad2.getCentreX(), 10 });
    // The point is in pad 2's column but at y 10, above the body that starts at 22. The column
    // alone must not be enough for a hit.
    EXPECT_EQ (b.hoverPad, -1);
    EXPECT_FALSE (b.padMouseDown (cbt::press (b, { pad2.getCentreX(), 10 }, cbt::leftButton)));
    EXPECT_TRUE (calls.isEmpty());

    b.padMouseMove (pad2.getCentre());
    EXPECT_EQ (b.hoverPad, 2);
    b.padMouseExit();
    EXPECT_EQ (b.hoverPad, -1);

    // A click auditions the pad's note and lights it.
    EXPECT_TRUE (b.padMouseDown (cbt::press (b, pad2.getCentre(), cbt::leftButton)));
    // The callback gets the pad's note, 40 + 2 = 42, and not its index.
    EXPECT_EQ (calls, juce::StringArray ("audition 42"));
    EXPECT_EQ (b.flashNote, 42);

    // The menu of a kit with pads: Play (no flash), Load, Clear.
    EXPECT_EQ (cbt::menuTexts (b.padMenu (2)), juce::StringArray ({ "[P2  (note 42)]", "Play=1", "Load sample...=2", "Clear pad=3" }));
    calls.clear();
    // Cleared by hand, because the click above left 42 lit. Without this the last check could not
    // tell whether Play in the menu lights the pad.
    b.flashNote = -1;
    // The first argument is the pad's note and the second the chosen item's id. Id 0, sent last,
    // is what a pop-up menu returns when it is dismissed, and must call nothing.
    b.padMenuChosen (42, 1);
    b.padMenuChosen (42, 3);
    b.padMenuChosen (42, 0);
    EXPECT_EQ (calls, juce::StringArray ({ "audition 42", "clear 42" }));
    EXPECT_EQ (b.flashNote, -1);
}

TEST_F (AppChainViewInstrumentBodies, LoadSampleAsksForOneAudioFileAndLoadsOnlyOneThatExists)
{
    const auto folder = qtest::makeTempFolder ("chainview-bodies");
    const auto sample = folder.getChildFile ("kick.wav");
    // The file just has to exist for the pick to be accepted, so a few characters of text do
    // instead of real audio.
    ASSERT_TRUE (sample.replaceWithText ("RIFF"));

    auto& b = make (cbt::kitEntry (4), "instrument", 360, 200);
    juce::StringArray asked;
    juce::File answer;
    // Answers the file chooser in place of a user. It captures the locals by reference, so
    // changing answer between the two calls changes what the next chooser returns.
    dawalerts::setResponder ([&] (const dawalerts::Shown& shown, std::function<void (int)>)
    {
        asked.add (shown.title + " | " + shown.patterns + (shown.chooser ? " | chooser" : ""));
        shown.pick (answer);
    });

    answer = sample;
    b.padMenuChosen (41, 2);
    // Never created in the folder, so this pick names a file that does not exist.
    answer = folder.getChildFile ("gone.wav");
    b.padMenuChosen (41, 2);
    // Lets the message thread work through what was queued before the list is read, so a load that
    // arrives late would still be seen.
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "what the picks posted has run";

    EXPECT_EQ (asked, juce::StringArray ({ "Load a sample onto this pad | *.wav;*.aif;*.aiff;*.mp3;*.flac;*.ogg | chooser",
                                           "Load a sample onto this pad | *.wav;*.aif;*.aiff;*.mp3;*.flac;*.ogg | chooser" }));
    // Both choosers were opened, yet one load came through: the missing file was dropped without a
    // call. The load carries the note, 41, and the full path.
    EXPECT_EQ (calls, juce::StringArray ("load 41 " + sample.getFullPathName()));
    folder.deleteRecursively();
}

//==============================================================================
TEST_F (AppChainViewInstrumentBodies, TheArpKnobsShowPercentAndWholeOctavesAndSitInEqualCells)
{
    // The gate value tells rounding from cutting: 0.806 shows as 81%, where cutting would give
    // 80%. The swing and the octaves are left out and start from their defaults, 50% and 1.
    auto& b = make (juce::JSON::parse (R"({"name": "Arp", "kind": "arp", "arp": {"gate": 0.806, "style": 0}, "held": [60, 64]})"),
                    "arp", 236, 200);
    ASSERT_EQ (b.knobs.size(), 3);
    EXPECT_EQ (b.knobCaptions, juce::StringArray ({ "GATE", "OCT", "SWING" }));
    auto& gate = *b.knobs[0];
    auto& octaves = *b.knobs[1];
    auto& swing = *b.knobs[2];

    EXPECT_EQ (gate.getTextFromValue (gate.getValue()), "81%");
    EXPECT_EQ (gate.getTextFromValue (0.8), "80%");
    EXPECT_EQ (swing.getTextFromValue (swing.getValue()), "50%");
    EXPECT_EQ (octaves.getValue(), 1.0);

    for (const auto& [typed, held] : { std::pair { 3.4, 3.0 }, { 0.0, 1.0 }, { 12.0, 8.0 }, { 7.6, 8.0 } })
    {
        // The knob snaps to whole octaves from 1 to 8, so 3.4 becomes 3, 7.6 becomes 8, and 0 and
        // 12 stop at the ends. No notification is sent, so these steps leave no entries in calls
        // for the later comparison.
        octaves.setValue (typed, juce::dontSendNotification);
        EXPECT_EQ (octaves.getValue(), held) << typed;
    }

    EXPECT_EQ (octaves.getTextFromValue (3.0), "3");

    // Cells of (236 - 10) / 3 = 75, knobs 30 square 20 above the bottom edge.
    EXPECT_EQ (gate.getBounds(), juce::Rectangle<int> (27, 150, 30, 30));
    // The cells start 5 in from the left and a knob is centred in its cell: 5 + 75 + (75 - 30) / 2
    // = 102 in whole pixels. The top edge is 200 - 20 - 30 = 150.
    EXPECT_EQ (octaves.getBounds(), juce::Rectangle<int> (102, 150, 30, 30));
    EXPECT_EQ (swing.getBounds(), juce::Rectangle<int> (177, 150, 30, 30));

    swing.setValue (0.6, juce::sendNotificationSync);
    swing.onDragEnd();
    EXPECT_EQ (calls, juce::StringArray ({ "arp swing=0.6", "arp swing=0.6 final" }));
    // The held notes were read from the entry when the body was set up, without a separate call to
    // readArpHeld.
    EXPECT_EQ (b.heldNotes, juce::Array<int> ({ 60, 64 }));
}

TEST_F (AppChainViewInstrumentBodies, AnArpHoldingNoNotesSaysSoAndHeldNotesAreReadAtEveryLook)
{
    auto& b = make (juce::JSON::parse (R"({"name": "Arp", "kind": "arp", "arp": {}})"), "arp", 236, 200);
    EXPECT_TRUE (b.heldNotes.isEmpty());

    // The words stand at the top left of the lane, over the lane's picture: the body differs
    // from the bare picture there only while no notes are held.
    const auto body = b.bodyArea();
    // Has to be the same rectangle the body gives the lane. With any other, the two pictures would
    // differ in the lane itself and the later count of zero could not hold.
    const juce::Rectangle<int> lane (body.getX() + 5, body.getY() + 4, body.getWidth() - 10, body.getHeight() - 8);
    const juce::Rectangle<int> words (body.getX() + 9, body.getY() + 4, 80, 11);

    // Counts the pixels in the words' area where the painted body and a bare lane differ, so what
    // remains is what the body adds on top of the lane.
    auto wordsInk = [&]
    {
        const auto full = paintBody (&DeviceChainView::PluginBox::drawArpBody);
        juce::Image bare (juce::Image::ARGB, box->getWidth(), box->getHeight(), true);
        {
            // The inner scope ends the drawing context before the image's pixels are read.
            juce::Graphics g (bare);
            g.fillAll (PelPalette::bg);
            // Gets the box's current settings and held notes, so that the lane looks the same in
            // both pictures when notes are held.
            arplane::paint (g, lane, arplane::fromVar (box->arp), box->heldNotes, -1, true, 0);
        }

        int differing = 0;

        for (int y = words.getY(); y < words.getBottom(); ++y)
            for (int x = words.getX(); x < words.getRight(); ++x)
                differing += full.getPixelAt (x, y) != bare.getPixelAt (x, y) ? 1 : 0;

        return differing;
    };

    EXPECT_GT (wordsInk(), 20) << "NO NOTES HELD";
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (paintBody (&DeviceChainView::PluginBox::drawArpBody), "chain-view-arp-body.png"));

    b.readArpHeld (juce::JSON::parse (R"({"held": [48]})"));
    EXPECT_EQ (b.heldNotes, juce::Array<int> (48));
    // Reading the same list again leaves one note, so the list is replaced and not added to.
    b.readArpHeld (juce::JSON::parse (R"({"held": [48]})"));
    EXPECT_EQ (b.heldNotes, juce::Array<int> (48));
    EXPECT_EQ (wordsInk(), 0) << "no words while notes are held";

    // Not the same as leaving the notes alone: an entry without the list clears those that were
    // held before.
    b.readArpHeld (juce::JSON::parse ("{}"));
    EXPECT_TRUE (b.heldNotes.isEmpty()) << "a missing list holds none";
}
