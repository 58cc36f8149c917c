// Where a strip's rows, controls and painted areas sit for its kind, width mode, view
// preferences and height, read back as rectangles.
#include "tests/support/MixerStripFixture.h"
#include "tests/support/X11.h"
#include "tests/support/TestPaths.h"
#include "daw/look/TextScale.h"

#include <iostream>

#include <set>

using namespace app_mixer_strip;

namespace
{
    // Builds strips with the fixture's helpers, lays them out at a chosen width mode and height,
    // and compares the resulting rectangles, visibility, tooltips and compaction level with fixed
    // numbers. A test sets a strip's callbacks and fields and the shared preferences in
    // dawprefs::live() first, then calls place, because the layout reads them while it runs. A
    // change made after that shows once resized() or layoutInsertRack() runs again. Later tests
    // put strips in a real window and read the picture back, measure key texts at two text scales,
    // and turn the wheel over the sends.
    class AppMixerLayout : public StripTest
    {
    protected:
        static void place (ChannelStrip& s, int mode, int height)
        {
            // The mode goes in first, since setBounds may already run a layout that reads it.
            s.widthMode = mode;
            s.setBounds (0, 0, ChannelStrip::stripWidth (mode, s.isVca), height);
            // JUCE calls resized() from setBounds only when the size changes, so a strip placed
            // again at the same size would keep its old layout without this explicit call.
            s.resized();
        }

        // Gives "x y width height", so a failed comparison prints both rectangles in full.
        static juce::String rect (juce::Rectangle<int> r) { return r.toString(); }
    };

}

// The column is the strip plus 4 pixels in each row, for example 104 and 100 in mode 1. A VCA
// strip keeps the 60-pixel column in modes 1 and 2, where other strips grow to 104 and 150.
TEST_F (AppMixerLayout, StripsAreFourPixelsNarrowerThanTheirColumns)
{
    struct Case { int mode; bool vca; int column; int strip; };
    for (auto c : { Case { 0, false, 60, 56 }, Case { 1, false, 104, 100 }, Case { 2, false, 150, 146 }, Case { 1, true, 60, 56 },
                    Case { 2, true, 60, 56 } })
    {
        EXPECT_EQ (ChannelStrip::columnWidth (c.mode, c.vca), c.column) << c.mode << c.vca;
        EXPECT_EQ (ChannelStrip::stripWidth (c.mode, c.vca), c.strip) << c.mode << c.vca;
    }
}

TEST_F (AppMixerLayout, ADefaultTrackStripPlacesItsLampAndKeys)
{
    auto s = leadStrip();
    s->onArm = [] {};
    place (*s, 1, 400);

    EXPECT_EQ (rect (s->powerLamp.getBounds()), "5 8 16 14");

    struct Case { juce::Component* key; const char* bounds; };
    // The four keys join without gaps: 5 + 22 = 27, 27 + 22 = 49, 49 + 22 = 71, and the freeze
    // key's 24 ends at 95, which leaves the same 5 pixels at the right of the 100-pixel strip as
    // at the left.
    for (auto c : { Case { &s->muteKey, "5 31 22 18" }, Case { &s->soloKey, "27 31 22 18" }, Case { &s->armKey, "49 31 22 18" },
                    Case { &s->freezeKey, "71 31 24 18" } })
    {
        EXPECT_EQ (rect (c.key->getBounds()), c.bounds);
        EXPECT_TRUE (c.key->isVisible());
    }

    EXPECT_TRUE (s->armKey.isEnabled());
    EXPECT_EQ (s->freezeKey.getTooltip(), "Freeze track");

    s->canFreeze = [] { return false; };
    // The layout asks canFreeze and sets both the key's state and its tooltip, so replacing the
    // callback has to be followed by another layout.
    s->resized();
    EXPECT_FALSE (s->freezeKey.isEnabled());
    EXPECT_TRUE (s->freezeKey.getTooltip().startsWith ("Can't freeze"));
}

TEST_F (AppMixerLayout, ShortStripsCompactAndKeepTheFaderLong)
{
    struct Case { int height; int level; };
    // The level is not a plain count of missing pixels but the step at which the rows fit: 400 and
    // 700 both stay at 0, 340 needs 2 and 300 needs 4.
    for (auto c : { Case { 300, 4 }, Case { 400, 0 }, Case { 340, 2 }, Case { 700, 0 } })
    {
        auto s = leadStrip();
        s->setSendTargets ({ "A" }, {});
        place (*s, 1, c.height);

        EXPECT_EQ (s->compactionLevel, c.level) << c.height;
        // The fader is guaranteed 35 % of the height, but at least 96 pixels. At 300 that is 105
        // and at 340 it is 119; the 96 takes over below about 274 pixels.
        EXPECT_GE (s->fader.getHeight(), juce::jmax (96, juce::roundToInt (0.35 * c.height))) << c.height;
        // The rack gives up rows early: three at level 0, two at level 1, one from level 2 on. The
        // sends hold out longer and go at level 7, so they are visible at each height in this
        // table.
        EXPECT_EQ (s->rackRows, c.level == 0 ? 3 : c.level == 1 ? 2 : 1) << c.height;
        EXPECT_EQ (s->sendView.isVisible(), c.level < 7) << c.height;
    }

    // "A strip only 80 pixels high still lays out": nothing negative, nothing outside.
    auto tiny = leadStrip();
    tiny->setSendTargets ({ "A" }, {});
    // Every optional row is asked for at once (I/O section, delay, input, output, a send), so that
    // the tiny strip has as much as possible to squeeze out.
    dawprefs::live().showIoSection = dawprefs::live().showTrackDelay = true;
    tiny->setIoInput (false);
    tiny->delayMs = [] { return 0.0; };
    tiny->onOutput = [] (const juce::String&) {};
    place (*tiny, 1, 80);
    EXPECT_EQ (tiny->compactionLevel, 10);

    for (auto* child : tiny->getChildren())
    {
        if (! child->isVisible())
            continue;

        EXPECT_GE (child->getHeight(), 0);
        // A child squeezed to an empty rectangle paints nothing, so its position may lie outside
        // the strip; one with a size must lie wholly inside.
        EXPECT_TRUE (tiny->getLocalBounds().contains (child->getBounds()) || child->getBounds().isEmpty()) << child->getTitle();
    }

    // These areas are plain rectangles that the strip paints itself, not child components, so the
    // loop over the children does not reach them.
    for (auto r : { tiny->meterArea, tiny->rackArea, tiny->panArea, tiny->ioArea, tiny->delayCellArea })
        EXPECT_GE (r.getHeight(), 0);
}

TEST_F (AppMixerLayout, ANarrowStripDropsTheWideRows)
{
    dawprefs::live().showIoSection = dawprefs::live().showTrackDelay = true;
    auto s = leadStrip();
    s->onOutput = [] (const juce::String&) {};
    s->delayMs = [] { return 4.0; };
    s->setIoInput (false);
    place (*s, 0, 500);

    // Level 0 shows that 500 pixels are high enough for everything. The rows below are therefore
    // missing because of the width mode, not because of compaction.
    EXPECT_EQ (s->compactionLevel, 0);
    EXPECT_TRUE (s->rackArea.isEmpty());
    EXPECT_TRUE (s->rackSlots.isEmpty());
    EXPECT_TRUE (s->inBarArea.isEmpty() && s->outBarArea.isEmpty());
    EXPECT_TRUE (s->ioArea.isEmpty());
    EXPECT_TRUE (s->delayCellArea.isEmpty());
    EXPECT_FALSE (s->delayCell.isVisible());
    EXPECT_FALSE (s->outputButton.isVisible());
    EXPECT_FALSE (s->armKey.isVisible() || s->freezeKey.isVisible());
    EXPECT_FALSE (s->faderOnMeter);
    // Without the arm and freeze keys the mute key takes half of the 46 pixels between the 5-pixel
    // margins of a 56-pixel strip: 23.
    EXPECT_EQ (rect (s->muteKey.getBounds()), "5 31 23 16");

    auto r = returnStrip();
    place (*r, 0, 500);
    EXPECT_TRUE (r->tapButton.isVisible());
    // In narrow mode the tap key leaves the key row and sits at the foot of the strip, above a
    // 4-pixel margin; AReturnStripsKeysShareTheRowWithItsTap has its place in mode 1.
    EXPECT_EQ (r->tapButton.getBottom(), 500 - 4);
    EXPECT_EQ (r->tapButton.getHeight(), 18);

    // The same strips outside narrow mode show them.
    place (*s, 1, 500);
    // The same strip object is laid out again, so this also shows that narrow mode leaves nothing
    // behind that keeps the rows hidden.
    EXPECT_FALSE (s->rackArea.isEmpty());
    EXPECT_FALSE (s->ioArea.isEmpty());
    EXPECT_TRUE (s->delayCell.isVisible());
    // The cell takes its number from the delayMs callback, set before the first layout.
    EXPECT_DOUBLE_EQ (s->delayCell.getValue(), 4.0);
}

TEST_F (AppMixerLayout, InputRowsCompactToLevelTen)
{
    dawprefs::live().showIoSection = true;

    struct Case { int height; int level; bool source; bool channel; bool monitors; };
    // The two heights are the ends of the scale: at 150 the strip reaches level 10 and loses the
    // source, channel and monitor rows, at 700 it compacts nothing and keeps all three.
    for (auto c : { Case { 150, 10, false, false, false }, Case { 700, 0, true, true, true } })
    {
        auto s = leadStrip();
        s->setIoInput (false);
        s->currentMonitor = [] { return juce::String ("auto"); };
        place (*s, 1, c.height);

        EXPECT_EQ (s->compactionLevel, c.level) << c.height;
        EXPECT_EQ (s->inputSourceButton.isVisible(), c.source) << c.height;
        EXPECT_EQ (s->inputChannelButton.isVisible(), c.channel) << c.height;
        EXPECT_EQ (s->monitorAutoKey.isVisible(), c.monitors) << c.height;

        if (c.monitors)
        {
            // The layout reads currentMonitor and lights the key whose mode it names, here "auto".
            EXPECT_TRUE (s->monitorAutoKey.getToggleState());
            EXPECT_EQ (s->ioInputLabelArea.getHeight(), 11);
            // The source button spans the strip less 12 pixels, so 88 of 100 in mode 1.
            EXPECT_EQ (s->inputSourceButton.getWidth(), s->getWidth() - 12);
        }
    }
}

TEST_F (AppMixerLayout, AReturnStripsKeysShareTheRowWithItsTap)
{
    auto r = returnStrip();
    place (*r, 1, 400);

    EXPECT_EQ (rect (r->muteKey.getBounds()), "5 31 22 18");
    EXPECT_EQ (rect (r->soloKey.getBounds()), "27 31 22 18");
    // The tap key takes the room the arm and freeze keys have on a track: solo ends at 49, a gap
    // of 4 follows, and 53 + 43 = 96 leaves 4 pixels at the right edge.
    EXPECT_EQ (rect (r->tapButton.getBounds()), "53 31 43 18");
    EXPECT_FALSE (r->armKey.isVisible() || r->freezeKey.isVisible());
    // The freeze key is hidden here, yet the layout still disables it and writes the reason into
    // its tooltip.
    EXPECT_FALSE (r->freezeKey.isEnabled());
    EXPECT_EQ (r->freezeKey.getTooltip(), "Can't freeze: this track's output feeds another track. Freeze the bus it plays into instead.");
}

TEST_F (AppMixerLayout, TheRackKeepsOneEmptySlotAndClampsItsScroll)
{
    auto s = leadStrip();
    place (*s, 1, 400);
    ASSERT_EQ (s->rackRows, 3);
    // Rows repeat every 19 pixels with a gap of 2 between them and none after the last: 3 * 19 - 2
    // = 55.
    EXPECT_EQ (s->rackArea.getHeight(), 55);
    EXPECT_EQ (s->rackSlots.size(), 3);
    // With no chips, each of the three visible rows has a slot and the first one is already free.
    EXPECT_EQ (s->emptySlotAt (s->rackSlots[0].getCentre()), 0);

    // The chips are put in directly and without an area. Their areas and the slots exist only
    // after layoutInsertRack() has run again.
    for (int i = 0; i < 5; ++i)
        s->chips.push_back ({ "eq", i, 1, true, {} });
    s->rackScroll = 1000.0f;
    s->layoutInsertRack();

    EXPECT_EQ (s->rackSlots.size(), 6);
    // Five chips and one empty slot make 6 * 19 - 2 = 112 pixels of content. In a rack 55 high the
    // scroll can reach 57 at most, so the layout cuts 1000 down to that.
    EXPECT_FLOAT_EQ (s->rackScroll, (float) (6 * 19 - 2 - s->rackArea.getHeight()));

    s->rackScroll = 0.0f;
    s->layoutInsertRack();
    EXPECT_EQ (s->chips[1].area, s->rackSlots[1]);

    const auto onChip = s->rackSlots[1].getCentre();
    struct Case { juce::Point<int> at; int slot; };
    // -1 means no empty slot at that point, either because a chip fills it or because the point is
    // outside the rack, as at 1, 1.
    for (auto c : { Case { onChip, -1 }, Case { s->rackSlots[0].getCentre(), -1 }, Case { { 1, 1 }, -1 } })
        EXPECT_EQ (s->emptySlotAt (c.at), c.slot);

    // The empty slot lies below the rack's visible rows: scroll it into view.
    s->rackScroll = 1000.0f;
    s->layoutInsertRack();
    // Slot rectangles move with the scroll, so the centre is read after the layout. Unscrolled,
    // slot 5 starts 95 pixels down, out of sight; scrolled by 57 it starts at 38 and just fits
    // into the 55.
    const auto emptySlot = s->rackSlots[5].getCentre();
    ASSERT_TRUE (s->rackArea.contains (emptySlot));
    EXPECT_EQ (s->emptySlotAt (emptySlot), 5);
    EXPECT_FALSE (s->showsHandCursorAt (emptySlot));
    // An empty slot offers the hand only when a click can do something, that is once onAddDeviceAt
    // is set. No layout is needed in between, because the callback is looked at when the cursor is
    // asked for.
    s->onAddDeviceAt = [] (juce::Rectangle<int>) {};
    EXPECT_TRUE (s->showsHandCursorAt (emptySlot));
    EXPECT_TRUE (s->showsHandCursorAt (s->rackSlots[4].getCentre())) << "a chip shows the hand too";
}

TEST_F (AppMixerLayout, LevelHistoryReplacesTheMeterAreas)
{
    auto s = leadStrip();
    s->chipsShowGr = true;

    place (*s, 1, 400);
    EXPECT_TRUE (s->faderOnMeter);
    // In this mode the fader lies on top of the meter and shares its rectangle, so the two must
    // move together.
    EXPECT_EQ (s->fader.getBounds(), s->meterArea);
    EXPECT_TRUE (s->historyArea.isEmpty());
    EXPECT_FALSE (s->grArea.isEmpty());

    s->levelHistoryShown = true;
    s->resized();
    EXPECT_FALSE (s->faderOnMeter);
    EXPECT_TRUE (s->meterArea.isEmpty() && s->scaleArea.isEmpty() && s->grArea.isEmpty());
    // Block of 70 centred in the inner 92: x 15 … 85; fader 16 and a gap of 6, the meter
    // 37 … 85, the gain-reduction bar 87 … 92.
    EXPECT_EQ (s->fader.getX(), 15);
    // The 70 pixels are 16 + 6 + 48. Half of the 22 left over from 92 goes before them, and the
    // inner area starts at 4, so the fader starts at 4 + 11 = 15.
    EXPECT_EQ (s->fader.getWidth(), 16);
    EXPECT_EQ (s->historyArea.getX(), 37);
    // The history takes the meter's 48 pixels and also the gap and bar for gain reduction after
    // it, 55 in all, which is why grArea is empty although chipsShowGr is on.
    EXPECT_EQ (s->historyArea.getRight(), 92);

    struct Case { int mode; bool history; bool vca; bool faderOnMeter; };
    // The fader sits on the meter when three things hold together: a mode above 0, no level
    // history and no VCA. The rows break one condition at a time, beside two that meet them all.
    for (auto c : { Case { 0, false, false, false }, Case { 1, false, false, true }, Case { 2, false, false, true },
                    Case { 2, true, false, false }, Case { 1, false, true, false } })
    {
        // Declared before the strip, so that it is destroyed after it.
        float gain = 0.0f;
        auto strip = c.vca ? vcaStrip (gain) : leadStrip();
        strip->levelHistoryShown = c.history;
        place (*strip, c.mode, 400);
        EXPECT_EQ (strip->faderOnMeter, c.faderOnMeter) << c.mode << c.history << c.vca;
        // The look paints from its own copy of the flag. If the two differed, the fader would be
        // drawn for one mode and placed for the other.
        EXPECT_EQ (strip->faderLook.faderOnMeter, c.faderOnMeter);
        EXPECT_EQ (strip->faderLook.capWidth, 32);

        if (c.faderOnMeter)
            EXPECT_EQ (strip->fader.getBounds(), strip->meterArea);
    }
}

TEST_F (AppMixerLayout, WideChainStripsShowTheWidthRibbonAndHistoryStripsTheirReadout)
{
    struct Case { const char* kind; int mode; bool history; bool ribbon; bool bottomReadout; };
    // The ribbon needs mode 2 and a track. A wide master has none, and the level history does not
    // take it away but moves it up.
    for (auto c : { Case { "track", 2, false, true, false }, Case { "track", 1, false, false, false }, Case { "track", 2, true, true, true },
                    Case { "master", 2, false, false, false }, Case { "track", 0, true, false, false } })
    {
        auto s = juce::String (c.kind) == "master" ? masterStrip() : leadStrip();
        s->levelHistoryShown = c.history;
        place (*s, c.mode, 500);
        const auto where = juce::String (c.kind) + " " + juce::String (c.mode) + (c.history ? " history" : "");

        EXPECT_EQ (s->widthSlider.isVisible(), c.ribbon) << where;

        // The bottom rows stack upwards: the readout last, the width ribbon above it.
        if (c.bottomReadout)
        {
            EXPECT_EQ (s->readoutArea.getHeight(), 22) << where;
            EXPECT_EQ (s->readoutArea.getBottom(), 500 - 4) << where;
            EXPECT_EQ (s->volumeTipArea, s->readoutArea) << where;
        }

        if (c.ribbon)
        {
            // At height 500 the bottom row ends at 496. With the 22-pixel readout there, the
            // ribbon ends 2 pixels above it at 472 and starts at 455; without it the ribbon ends
            // at 496 and starts at 479.
            EXPECT_EQ (s->widthSlider.getBottom(), c.bottomReadout ? s->readoutArea.getY() - 2 : 500 - 4) << where;
            EXPECT_EQ (s->widthSlider.getHeight(), 17) << where;
        }
    }
}

TEST_F (AppMixerLayout, TheOutputKeyReadsTheOutputWhereverItSits)
{
    auto master = masterStrip();
    place (*master, 1, 400);
    EXPECT_TRUE (master->buttonRowArea.isEmpty());
    EXPECT_FALSE (master->outputButton.isEnabled());
    EXPECT_EQ (master->outputButton.getTooltip(), u8 ("Hardware output \xe2\x80\x94 the mix leaves here. No audio output device is available "
                                                      "to choose from: set one up in Preferences \xe2\x96\xb8 Audio."));
    master->onOutput = [] (const juce::String&) {};
    // Whether the key is enabled and which tooltip it has are settled in the layout, from whether
    // onOutput is set.
    master->resized();
    EXPECT_TRUE (master->outputButton.isEnabled());
    EXPECT_EQ (master->outputButton.getTooltip(), u8 ("Main Out \xe2\x80\x94 the audio device the whole mix leaves through. Click to send it "
                                                      "somewhere else; the device itself is set up in Preferences \xe2\x96\xb8 Audio."));

    auto s = leadStrip();
    s->onOutput = [] (const juce::String&) {};
    s->currentOutput = [] { return juce::String ("Drums"); };
    place (*s, 1, 500);
    EXPECT_TRUE (s->outputButton.isVisible());
    // As a key of its own, the button shows the output's name in capitals after a marker and takes
    // the "glass" face.
    EXPECT_EQ (s->outputButton.getButtonText(), u8 ("\xe2\x96\xb8 DRUMS"));
    EXPECT_EQ (s->outputButton.getBottom(), 500 - 4);
    EXPECT_TRUE ((bool) s->outputButton.getProperties()["glass"]);

    // With the I/O section on, the same button moves into it. There it drops the marker and trades
    // "glass" for the "well" and "dropdown" properties.
    dawprefs::live().showIoSection = true;
    s->resized();
    EXPECT_EQ (s->outputButton.getButtonText(), "DRUMS");
    EXPECT_TRUE ((bool) s->outputButton.getProperties()["well"]);
    EXPECT_TRUE ((bool) s->outputButton.getProperties()["dropdown"]);
    EXPECT_TRUE (s->ioArea.contains (s->outputButton.getBounds()));
}

TEST_F (AppMixerLayout, TheHeadBarAndTheNameFont)
{
    const juce::String name = "LEAD VOX";
    // Rounded up to whole pixels, so the name just fits at that height and the next larger height
    // is too wide.
    auto width = [&name] (float h) { return (int) std::ceil (juce::Font (h, juce::Font::bold).getStringWidthFloat (name)); };

    struct Case { int width; int height; };
    // The largest height from 15 down to 12 that fits is taken, and an exact fit counts. At 12 the
    // shrinking stops, even when only 3 pixels are offered.
    for (auto c : { Case { 400, 15 }, Case { width (14.0f), 14 }, Case { width (13.0f), 13 }, Case { 3, 12 } })
        EXPECT_EQ (ChannelStrip::nameFontHeight (name, c.width), c.height) << c.width;

    auto bus = busStrip();
    bus->hasFoldButton = true;
    place (*bus, 1, 400);
    // The head bar comes back as rectangles by index, and an empty one means that the strip lacks
    // that part. Index 1 is the fold button's area, which ends at 98, 2 pixels from the edge.
    const auto head = bus->headBarLayout();
    EXPECT_EQ (rect (head[0]), "2 2 22 26");
    EXPECT_EQ (rect (head[1]), "82 2 16 26");
    // The bar starts at 2, index 0 takes 22, then come gaps of 2 and 5, so this part starts at 31.
    EXPECT_EQ (head[4].getX(), 2 + 22 + 2 + 5);
    EXPECT_EQ (bus->foldArea, head[1]);
    EXPECT_TRUE (bus->showsHandCursorAt (head[1].getCentre()));

    auto r = returnStrip();
    r->letter = "A";
    place (*r, 1, 400);
    const auto badge = r->headBarLayout()[3];
    EXPECT_EQ (badge.getWidth(), 15);
    EXPECT_EQ (badge.getY(), 9);

    float gain = 0.0f;
    auto vca = vcaStrip (gain);
    place (*vca, 1, 400);
    const auto vcaHead = vca->headBarLayout();
    EXPECT_TRUE (vcaHead[0].isEmpty());
    // With nothing at index 0, the parts after it move left: this one starts at 11.
    EXPECT_EQ (vcaHead[2].getX(), 2 + 4 + 5);
    EXPECT_EQ (vcaHead[2].getWidth(), 10);
    // The strip stays 56 pixels wide although mode 1 was asked for.
    EXPECT_EQ (vca->getWidth(), 56);
}

namespace
{
    /** A window of its own holding strips side by side in their columns. */
    class StripWindow : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override
        {
            g.fillAll (PelPalette::bg);
            // Set from inside paint, so the test can wait until the message loop has really drawn
            // the window once.
            painted = true;
        }

        bool painted = false;
    };
}

TEST_F (AppMixerLayout, TheFixtureStripsAsAPicture)
{
    float vcaGain = -3.0f;
    auto strips = fixtureStrips (vcaGain);
    // The synchronous notification runs the fader's value handlers before the call returns, so the
    // strip has the new level before it is painted. The mute key below is only made to look
    // pressed, and its handlers stay quiet.
    strips[1]->fader.setValue (-6.0, juce::sendNotificationSync);
    strips[2]->muteKey.setToggleState (true, juce::dontSendNotification);

    StripWindow window;
    // placeInColumns runs first, as an argument: it lays the strips out 420 pixels high and gives
    // back the width that the window needs.
    window.setBounds (40, 40, placeInColumns (window, strips, 420), 424);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    window.toFront (false);
    ASSERT_TRUE (qtest::pumpUntil ([&window] { return window.painted; }, 10000));

    // The handle exists only once the window is on the desktop. JUCE gives it as a pointer, while
    // X11 wants the number inside.
    const auto id = (unsigned long) (juce::pointer_sized_int) window.getWindowHandle();
    ASSERT_TRUE (qtest::x11::waitUntilShown (window)) << "the strips never showed on the display";

    const auto file = qtest::buildDir()
                          .getChildFile ("screenshots/mixer-strips-default.png");
    ASSERT_TRUE (qtest::x11::saveWindowPng (id, file)) << file.getFullPathName();
    std::cout << "screenshot: " << file.getFullPathName() << std::endl;

    const auto picture = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (picture.isValid());
    std::set<juce::uint32> colours;
    // Every third pixel in both directions is enough here: an empty window gives one colour, and
    // the test wants at least five.
    for (int py = 0; py < picture.getHeight(); py += 3)
        for (int px = 0; px < picture.getWidth(); px += 3)
            colours.insert (picture.getPixelAt (px, py).getARGB());
    EXPECT_GT (colours.size(), 4u) << "the strips' area is not one colour";

    window.removeFromDesktop();
}

TEST_F (AppMixerLayout, TheMasterOutputKeyReadsWholeOrInAShortFormWithTheFullNameInItsTip)
{
    struct Case { const char* output; const char* key; const char* ioKey; };
    // A null key text means that the exact wording is left open; those rows are held only to the
    // general rules below, such as the width and the full name in the tooltip. A numbered pair is
    // shortened to the first port and the second one's number.
    const Case cases[] = {
        { "Main Out",                                    "\xe2\x96\xb8 MAIN OUT",               "MAIN OUT" },
        { "playback_1 + playback_2",                     "\xe2\x96\xb8 PLAYBACK_1\xc2\xb7" "2", "PLAYBACK_1\xc2\xb7" "2" },
        { "playback_9 + playback_10",                    "\xe2\x96\xb8 PLAYBACK_9\xc2\xb7" "10", "PLAYBACK_9\xc2\xb7" "10" },
        { "system:playback_1 + system:playback_2",       nullptr,                                nullptr },
        { "Left + Right",                                "\xe2\x96\xb8 LEFT + RIGHT",            "LEFT + RIGHT" },
        { "front_left + front_right + rear_left",        nullptr,                                nullptr },
    };

    // The steps are percentages, so the last one divided by 100 is the largest factor, where the
    // text has the least room.
    for (const float factor : { 1.0f, textscale::steps().getLast() / 100.0f })
    {
        textscale::set (factor);

        for (const bool io : { false, true })
        {
            dawprefs::live().showIoSection = io;

            for (const auto& c : cases)
            {
                const auto where = juce::String (c.output) + (io ? " in the I/O section" : " as a key") + " at " + juce::String (factor);
                auto master = masterStrip();
                const juce::String full (c.output);
                master->onOutput = [] (const juce::String&) {};
                master->currentOutput = [full] { return full; };
                place (*master, 1, 500);

                auto& key = master->outputButton;
                const auto text = key.getButtonText();
                // The font comes from the key's own look at its real height, so the measured width
                // follows the text scale as the painted text does.
                const auto font = key.getLookAndFeel().getTextButtonFont (key, key.getHeight());
                // The padding is 10 pixels for a key on its own and 24 in the I/O section, where
                // the button is a dropdown.
                const float room = (float) key.getWidth() - (io ? 24.0f : 10.0f);
                EXPECT_LE (font.getStringWidthFloat (text), room) << where << ": " << text;
                EXPECT_FALSE (text.contains (juce::String::fromUTF8 ("\xe2\x80\xa6"))) << where;

                if (const auto* expected = io ? c.ioKey : c.key)
                    EXPECT_EQ (text, u8 (expected)) << where;

                // A short form names the first port whole (a client all ports share may go).
                const auto first = juce::StringArray::fromTokens (full.toUpperCase(), "+", {})[0].trim()
                                       .fromLastOccurrenceOf (":", false, false);
                // For "system:playback_1 + system:playback_2" the text must contain PLAYBACK_1:
                // the part before the plus sign, without the client's name. Where there is no
                // colon, JUCE returns the whole part.
                EXPECT_TRUE (text.contains (first)) << where << ": " << text;
                EXPECT_TRUE (key.getTooltip().endsWith ("\nNow: " + full)) << where << ": " << key.getTooltip();
            }
        }
    }

    // Scale and preference outlive the strips, so they are put back for the tests that follow. The
    // checks above are all EXPECTs, which do not leave the test early, so this is reached after a
    // failed row too.
    textscale::set (1.0f);
    dawprefs::live().showIoSection = false;
}

TEST_F (AppMixerLayout, TheSendsScrollUnderTheWheelWithinTheirLength)
{
    // The braces set the remaining fields to zero; deltaY is overwritten on each call of
    // wheelOnSends.
    juce::MouseWheelDetails notch {};
    notch.deltaY = -0.25f;

    const auto wheelOnSends = [&] (ChannelStrip& s, float deltaY)
    {
        // Over the gap beside the knobs, so the wheel reaches the column, as the user's does.
        notch.deltaY = deltaY;
        const juce::Point<float> at { (float) s.sendContent.getWidth() / 2.0f, 30.0f };
        s.sendContent.mouseWheelMove (mouse (s.sendContent, at), notch);
    };

    // Five sends are longer than the row: a scroll bar shows and the wheel moves the knobs.
    auto s = leadStrip();
    s->setSendTargets ({ "A", "B", "C", "D", "E" }, {});
    place (*s, 1, 700);
    ASSERT_TRUE (s->sendView.isVisible());
    const int shown = s->sendView.getHeight();
    // Each send takes a row of 26 pixels, so five need 130, more than the view shows.
    ASSERT_EQ (s->sendContent.getHeight(), 5 * 26);
    EXPECT_TRUE (s->sendView.isScrollBarShown());
    // The scroll bar takes its width from the content instead of covering the knobs at the right.
    EXPECT_EQ (s->sendContent.getWidth(), s->sendView.getWidth() - s->sendView.getScrollBarThickness());

    // Screen positions include the scroll offset, so this shows where the knob really is, not just
    // what the view reports.
    const auto firstKnobY = [&] { return s->sendKnobs[0]->getScreenY() - s->sendView.getScreenY(); };
    EXPECT_EQ (firstKnobY(), 0);
    wheelOnSends (*s, -0.25f);
    EXPECT_GT (s->sendView.getViewPositionY(), 0);
    EXPECT_EQ (firstKnobY(), -s->sendView.getViewPositionY());

    // Never past the last knob, never above the first.
    for (int i = 0; i < 20; ++i)
        wheelOnSends (*s, -1.0f);
    // The furthest scroll is the content's length less the visible height. Twenty full notches are
    // meant to run well past it, so the limit is what stops them.
    EXPECT_EQ (s->sendView.getViewPositionY(), 5 * 26 - shown);
    for (int i = 0; i < 20; ++i)
        wheelOnSends (*s, 1.0f);
    EXPECT_EQ (s->sendView.getViewPositionY(), 0);

    // A send that fits shows no bar, and the wheel is left to the mixer behind it.
    auto one = leadStrip();
    one->setSendTargets ({ "A" }, {});
    place (*one, 1, 700);
    EXPECT_FALSE (one->sendView.isScrollBarShown());
    wheelOnSends (*one, -1.0f);
    EXPECT_EQ (one->sendView.getViewPositionY(), 0);

    // The content lengthens with more sends, and a shorter list pulls the scroll back within it.
    s->sendView.setViewPositionY (1000);
    // The view was just pushed to its far end. Two sends are only 52 pixels long and fit, so the
    // old offset would leave them scrolled out of sight if the layout kept it.
    s->setSendTargets ({ "A", "B" }, {});
    s->resized();
    EXPECT_EQ (s->sendView.getViewPositionY(), 0);
    EXPECT_FALSE (s->sendView.isScrollBarShown());
}
