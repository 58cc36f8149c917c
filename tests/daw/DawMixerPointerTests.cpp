// The strip under the pointer: presses, double clicks, the wheel and the cursor on its painted
// areas, device drops, the tooltips of the areas, the titles it speaks, its colour identity
// and the inline rename.
#include "tests/support/MixerPaintFixture.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/timeline/TrackHeadColumn.h"

using namespace app_mixer_paint;

namespace
{
    /** A parent that counts the wheel events its strip passes on. */
    class WheelCatcher : public juce::Component
    {
    public:
        // The count is also where the event ends: the base method, which would hand it to the next
        // parent up, is not called.
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override  { ++wheels; }
        int wheels = 0;
    };

    // Each test drives strips by calling their mouse and drag methods directly and reads the
    // outcome from calls, a string list, or from the strip's own fields. Comparing calls joined
    // with "|" checks which callbacks ran, how often and in what order. The list keeps growing
    // until it is cleared, so a test clears it before a step it wants to judge alone.
    class DawMixerPointer : public PaintTest
    {
    protected:
        /** Every pointer callback of the strip writes into calls. */
        void listen (ChannelStrip& s)
        {
            // Setting these handlers does more than record. The strip accepts drags when
            // onDeviceDrop is set and renames on a double click when onRename is set, so calling
            // this also switches those features on. Tests that need a feature absent call it late
            // or set the handler back to null.
            s.onSelect = [this] { calls.add ("select"); };
            s.onTouched = [this] { calls.add ("touched"); };
            s.onContextMenu = [this] { calls.add ("menu"); };
            s.onAddDeviceAt = [this] (juce::Rectangle<int> r) { calls.add ("add " + r.toString()); };
            s.onFoldToggle = [this] { calls.add ("fold"); };
            s.onOpenDevice = [this] (const juce::String& type) { calls.add ("open " + type); };
            s.onRename = [this] (const juce::String& name) { calls.add ("rename " + name); };
            // The alt flag becomes a suffix, so a plain drop and an alt drop leave different
            // entries.
            s.onDeviceDrop = [this] (const juce::String& d, bool alt) { calls.add ("drop " + d + (alt ? " alt" : "")); };
        }

        // Sends mouseDown alone, with no mouseUp after it, so whatever a test then sees was done
        // by the press itself.
        static void press (ChannelStrip& s, juce::Point<int> at, juce::ModifierKeys mods = {}, int clicks = 1)
        {
            s.mouseDown (mouse (s, at.toFloat(), mods, at.toFloat(), clicks));
        }

        // Replays the whole sequence a strip gets from a real double click: a press with count 1,
        // a press with count 2, then the double click callback. An action that ran on both presses
        // would therefore show up twice in calls.
        static void doubleClick (ChannelStrip& s, juce::Point<int> at)
        {
            press (s, at, {}, 1);
            press (s, at, {}, 2);
            s.mouseDoubleClick (mouse (s, at.toFloat(), {}, at.toFloat(), 2));
        }

        // Chips fill the rack from the top, so the slot whose index equals the number of chips is
        // the first empty one: with two chips it is rackSlots[2]. The rack must have more slots
        // than chips, because the index is not checked.
        static juce::Point<int> emptySlotOf (const ChannelStrip& s)
        {
            return s.rackSlots[(int) s.chips.size()].getCentre();
        }
    };
}

TEST_F (DawMixerPointer, PressesAndDoubleClicksOnThePaintedAreas)
{
    auto s = leadStrip();
    place (*s);
    listen (*s);
    auto bus = busStrip();
    // Set before place, so that the layout can reserve room for the button; the assert on foldArea
    // below confirms that it did.
    bus->hasFoldButton = true;
    place (*bus);
    listen (*bus);
    ASSERT_EQ (s->chips.size(), 2u);
    const auto chip = s->chips[1].area.getCentre();   // the comp
    const auto slot = emptySlotOf (*s);
    const auto slotArea = s->rackSlots[(int) s->chips.size()];
    // Two pixels in from the left edge rather than the centre, because the fader can lie on the
    // meter and its level line answers for the pointer there.
    const auto meter = juce::Point<int> (s->meterArea.getX() + 2, s->meterArea.getCentreY());
    const auto outBar = s->outBarArea.getCentre();
    const auto fold = bus->foldArea.getCentre();
    ASSERT_FALSE (bus->foldArea.isEmpty());

    // Sets the peaks, the latch and the hold times to values a reset must change. The peaks sit at
    // -3, far from the -100 that marks a cleared one, so a peak that was skipped is easy to tell
    // from one that was reset.
    auto loud = [] (ChannelStrip& strip)
    {
        strip.heldPeak = strip.inPeak = strip.outPeak = -3.0f;
        strip.clipLatched = true;
        strip.heldPeakMs = strip.clipMs = strip.inHoldMs = strip.outHoldMs = 5000;
    };

    // The strip pointers are borrowed from s and bus, which outlive the table.
    struct Case { const char* what; ChannelStrip* strip; juce::Point<int> at; juce::ModifierKeys mods; juce::String expected; };
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
    const auto command = juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::leftButtonModifier);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // The right press on a chip opens the menu without selecting, and the fold button folds
    // without selecting. On an empty slot a plain press selects first and then adds, passing the
    // slot's rectangle, while shift or command reduces the same press to a selection.
    const Case cases[] = {
        { "right press on a chip", s.get(), chip, right, "menu" },
        { "press on a chip", s.get(), chip, left, "select" },
        { "shift press on an empty slot", s.get(), slot, shift, "select" },
        { "command press on an empty slot", s.get(), slot, command, "select" },
        { "press on an empty slot", s.get(), slot, left, "select|add " + slotArea.toString() },
        { "press on the fold button", bus.get(), fold, left, "fold" },
        { "press on the head bar", s.get(), { 60, 14 }, left, "select" },
    };
    for (const auto& c : cases)
    {
        calls.clear();
        press (*c.strip, c.at, c.mods);
        EXPECT_EQ (calls.joinIntoString ("|"), c.expected) << c.what;
    }

    // The meter area resets the held peaks and the latch; the OUT bar clears a latch.
    loud (*s);
    calls.clear();
    press (*s, meter, left);
    EXPECT_EQ (calls.joinIntoString ("|"), "select");
    EXPECT_FALSE (s->clipLatched);
    EXPECT_EQ (s->heldPeak, -100.0f);
    EXPECT_EQ (s->inPeak, -100.0f);
    EXPECT_EQ (s->outPeak, -100.0f);
    EXPECT_EQ (s->clipMs, 0);
    EXPECT_EQ (s->outHoldMs, 0);

    // The meter press has just reset everything, so the values are raised again. The IN peak must
    // be back at -3 here, or the check that the OUT bar leaves it alone would prove nothing.
    loud (*s);
    calls.clear();
    press (*s, outBar, left);
    EXPECT_EQ (calls.joinIntoString ("|"), "select");
    EXPECT_FALSE (s->clipLatched);
    EXPECT_EQ (s->heldPeak, -100.0f);
    EXPECT_EQ (s->inPeak, -3.0f) << "the OUT bar leaves the IN hold";
    calls.clear();
    // The press before this one cleared the latch and loud has not run since, so this one finds
    // nothing to clear.
    press (*s, outBar, left);
    EXPECT_EQ (calls.joinIntoString ("|"), "select") << "without a latch the OUT bar only selects";

    // Double clicks: the fold button folds once and starts no rename; the head bar renames
    // only with onRename; a chip opens its device.
    calls.clear();
    // Folding on both presses would give "fold|fold" and leave the group as it was. The bus has
    // onRename from listen, so it is the place of the click, not a missing handler, that keeps the
    // rename from starting.
    doubleClick (*bus, fold);
    EXPECT_EQ (calls.joinIntoString ("|"), "fold");
    EXPECT_FALSE (bus->isRenaming());

    doubleClick (*s, { 60, 14 });
    EXPECT_TRUE (s->isRenaming());
    // Closed before the next double click, so that isRenaming turning out false there cannot be
    // blurred by a field still open from this one.
    s->renameField().cancel();
    s->onRename = nullptr;
    doubleClick (*s, { 60, 14 });
    EXPECT_FALSE (s->isRenaming());

    calls.clear();
    // The callback is sent without the two presses before it, as each of them would add a "select"
    // to calls.
    s->mouseDoubleClick (mouse (*s, chip.toFloat(), {}, chip.toFloat(), 2));
    EXPECT_EQ (calls.joinIntoString ("|"), "open comp");
}

// The wheel rule has two sides: a turn that moves the rack is used up by the strip, and a turn
// that cannot move it goes to the parent, which stands for the scrolling mixer. Every step checks
// both the scroll position and the parent's count.
TEST_F (DawMixerPointer, TheWheelScrollsATallRackAndPassesTheRestOn)
{
    WheelCatcher parent;
    parent.setBounds (0, 0, 200, 700);
    auto s = leadStrip();
    // The strip must be a child of the catcher, since an unused wheel event travels up the parent
    // chain.
    parent.addAndMakeVisible (*s);
    place (*s);
    // Equal heights mean a scroll limit of 0, the precondition for the first turn being passed on.
    ASSERT_EQ (s->rackContentHeight, s->rackArea.getHeight()) << "two chips and the empty slot fit";
    // Takes the vertical delta first and the horizontal one second. Negative vertical values
    // scroll the rack down, towards its last slot.
    auto wheel = [&s] (float dy, float dx = 0.0f)
    {
        juce::MouseWheelDetails d {};
        d.deltaX = dx;
        d.deltaY = dy;
        const auto at = s->rackArea.getCentre().toFloat();
        s->mouseWheelMove (mouse (*s, at), d);
    };

    wheel (-0.1f);
    EXPECT_EQ (parent.wheels, 1) << "a rack that fits scrolls the mixer";

    // Five devices make the content taller than the rack. The strip is placed again so that the
    // new chain is laid out before the limit is read from its height.
    leadChain->setChain (juce::JSON::parse (R"({"entries": [{"type": "eq"}, {"type": "comp"}, {"type": "reverb"},
                                                            {"type": "delay"}, {"type": "limiter"}]})"));
    place (*s);
    const int limit = s->rackContentHeight - s->rackArea.getHeight();
    // One turn of 0.1 moves 25.6 pixels, rounded to 26. The limit must be larger, or that step
    // would be cut short and look like the jump to the end.
    ASSERT_GT (limit, 26);

    // The rows depend on their order, because each one starts at the scroll the row before it
    // left: 0, 26, 26, limit, limit. The fourth asks for 2560 pixels and is clamped to the limit;
    // the fifth then has nowhere to go and reaches the parent.
    struct Case { float dy, dx; int scroll; int passed; };
    for (auto c : { Case { 0.1f, 0.0f, 0, 1 },        // at the top already
                    Case { -0.1f, 0.0f, 26, 0 },      // 256 × 0.1 down
                    Case { -0.05f, -0.2f, 26, 1 },    // mostly sideways
                    Case { -10.0f, 0.0f, limit, 0 },  // to the end
                    Case { -0.1f, 0.0f, limit, 1 } }) // at the end
    {
        // The count starts afresh for each row, while the scroll position is carried over on
        // purpose.
        parent.wheels = 0;
        wheel (c.dy, c.dx);
        EXPECT_EQ (s->rackScrollRounded, c.scroll) << c.dy;
        EXPECT_EQ (parent.wheels, c.passed) << c.dy;
    }
    EXPECT_EQ (s->rackSlots[0].getY(), s->rackArea.getY() - limit) << "the slots moved with the scroll";
}

TEST_F (DawMixerPointer, TheCursorIsTheHandWhereTheStripSaysSo)
{
    drumsChain->setChain (juce::JSON::parse (R"({"entries": [{"type": "eq"}, {"type": "comp"}]})"));
    auto bus = busStrip();
    bus->hasFoldButton = true;
    // An empty slot offers a click when this handler is set, so it is given here before the slot
    // is counted among the places that show the hand.
    bus->onAddDeviceAt = [] (juce::Rectangle<int>) {};
    place (*bus);
    int hands = 0;
    // Compares the cursor with showsHandCursorAt on a grid of 5 pixels over the whole strip. The
    // cursor is a result of the last mouseMove, so the move has to come before it is read. The
    // assert stops the sweep at the first point where the two disagree and prints it.
    for (int y = 0; y < bus->getHeight(); y += 5)
        for (int x = 0; x < bus->getWidth(); x += 5)
        {
            bus->mouseMove (mouse (*bus, { (float) x, (float) y }));
            const bool hand = bus->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
            ASSERT_EQ (hand, bus->showsHandCursorAt ({ x, y })) << x << ", " << y;
            hands += hand ? 1 : 0;
        }
    // Agreement alone would also hold if neither side ever reported a hand, so a minimum number of
    // hits is required as well.
    EXPECT_GT (hands, 20) << "the chips, the empty slot and the fold button";

    // Hovering the fold button and an empty slot is kept for the painting; leaving clears it.
    bus->mouseMove (mouse (*bus, bus->foldArea.getCentre().toFloat()));
    EXPECT_TRUE (bus->foldHover);
    bus->mouseMove (mouse (*bus, emptySlotOf (*bus).toFloat()));
    EXPECT_FALSE (bus->foldHover);
    EXPECT_EQ (bus->hoveredSlot, (int) bus->chips.size());
    // hoveredSlot is a slot index, with -1 for none. Over the two-device chain set above, the
    // first empty slot is 2 until the pointer leaves.
    bus->mouseExit (mouse (*bus, { -1.0f, -1.0f }));
    EXPECT_EQ (bus->hoveredSlot, -1);
}

TEST_F (DawMixerPointer, DevicesAndPlugInsDropOnTheStrip)
{
    auto s = leadStrip();
    place (*s);
    juce::Component source;
    // A description string is what the strip decides on; the source component and the position are
    // the same for every drag here.
    auto details = [&source] (const char* d) { return juce::DragAndDropTarget::SourceDetails (juce::var (d), &source, { 10, 10 }); };

    struct Case { const char* description; bool accepted; };
    // After the browser prefix the kind decides: device, plugin and instrument are taken, file is
    // not. A device dragged from a chain has a prefix of its own, and "device:comp" with neither
    // prefix is refused.
    const Case cases[] = { { "pelbrowser:device:comp", true }, { "pelbrowser:plugin:VST3:Some Verb", true },
                           { "pelbrowser:instrument:synth", true }, { "peldevice:eq#0", true },
                           { "pelbrowser:file:/tmp/a.wav", false }, { "device:comp", false } };
    // Runs before listen on purpose: with no drop handler even the descriptions marked as accepted
    // must be refused.
    for (const auto& c : cases)
        EXPECT_FALSE (s->isInterestedInDragSource (details (c.description))) << "without onDeviceDrop: " << c.description;

    listen (*s);
    for (const auto& c : cases)
        EXPECT_EQ (s->isInterestedInDragSource (details (c.description)), c.accepted) << c.description;

    s->itemDragEnter (details ("peldevice:eq#0"));
    EXPECT_TRUE (s->dropHover);
    s->itemDragExit (details ("peldevice:eq#0"));
    EXPECT_FALSE (s->dropHover);

    for (bool alt : { false, true })
    {
        calls.clear();
        // The modifiers are a static that the whole process shares, and the drag details carry
        // none, so alt has to be set there for the drop to notice it. The old value goes back
        // right after the drop, before anything is checked, so a later test does not inherit a
        // held alt key.
        const auto saved = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers = alt ? juce::ModifierKeys (juce::ModifierKeys::altModifier) : juce::ModifierKeys();
        // Entering first raises dropHover, which gives the check after the drop something to see
        // cleared.
        s->itemDragEnter (details ("pelbrowser:device:comp"));
        s->itemDropped (details ("pelbrowser:device:comp"));
        juce::ModifierKeys::currentModifiers = saved;
        EXPECT_FALSE (s->dropHover);
        EXPECT_EQ (calls.joinIntoString ("|"), juce::String ("drop pelbrowser:device:comp") + (alt ? " alt" : ""));
    }
}

TEST_F (DawMixerPointer, TheTooltipsOfThePaintedAreas)
{
    // Set before the strips are made, together with delayMs below, so that the layout includes a
    // delay cell; an assert further down checks that it has an area.
    dawprefs::live().showTrackDelay = true;
    auto s = leadStrip();
    s->delayMs = [] { return 0.0; };
    place (*s);
    auto bus = busStrip();
    bus->hasFoldButton = true;
    place (*bus);
    auto master = masterStrip();
    place (*master);
    float gain = 0.0f;
    auto vca = vcaStrip (gain);
    vca->widthMode = 0;
    vca->setBounds (0, 0, 56, 500);
    // setBounds calls resized only when the size changes, so the explicit call makes sure that the
    // layout is done with the new widthMode.
    vca->resized();
    // A second strip on the lead track, so that showing its history cannot disturb the areas of s
    // that the table reads.
    auto history = leadStrip();
    place (*history);
    history->setLevelHistoryShown (true);

    // An empty rectangle still has a centre, and that point could belong to a neighbouring area.
    // Checking first keeps a layout problem from showing up as a wrong text.
    ASSERT_TRUE (s->faderOnMeter);
    ASSERT_FALSE (s->delayCellArea.isEmpty());
    ASSERT_FALSE (s->grArea.isEmpty());
    const auto chipTip = "Compressor\nOn this track's chain. Click selects the track, double-click opens the device.";
    const auto meterTip = "Level meter\nBright RMS body, dimmer peak extension, a held peak line (holds 1.5 s, then falls) and a red "
                          "clip latch that clears 3 s after the last over. Click to reset both now.";
    // Converts the fader's value into a y on the strip. dbPosition gives a share of the height
    // measured from the bottom, while y grows downwards, so the share is taken off the bottom
    // edge: a share of 0.75 on a fader 200 pixels tall gives 150 up, or 50 below its top.
    const auto lineY = s->fader.getY() + s->fader.getHeight() - (int) (s->fader.getHeight() * mixerlooks::dbPosition (s->fader.getValue()));

    struct Case { const char* what; ChannelStrip* strip; juce::Point<int> at; juce::String text; };
    // The texts must match exactly, line breaks included. Where a digit follows an escaped byte,
    // the literal is split, as in "\x92" "60", because a hex escape would otherwise swallow the
    // digits. The two meter rows differ by place: near the left edge the meter answers, and on the
    // level line the fader's own tooltip does.
    const Case cases[] = {
        { "chip", s.get(), s->chips[1].area.getCentre(), chipTip },
        { "empty slot without a handler", s.get(), emptySlotOf (*s), "Empty insert slot" },
        { "fold button", bus.get(), bus->foldArea.getCentre(), "Fold group\nShow or hide the tracks inside this group." },
        { "OUT bar", s.get(), s->outBarArea.getCentre(),
          u8 ("OUT \xe2\x80\x94 out of the channel\nHeld peak after the whole chain: compare its bar with IN's to see what the devices "
              "between them did. The red LED latches once it passes 0 dBFS \xe2\x80\x94 click to clear it.") },
        { "IN bar of a track", s.get(), s->inBarArea.getCentre(),
          u8 ("IN \xe2\x80\x94 into the chain\nHeld peak arriving at the first device, in dBFS. The bar is the same \xe2\x88\x92"
              "60\xe2\x80\xa6+6 scale as the meter beside the fader.") },
        { "volume tip without a chain", master.get(), master->volumeTipArea.getCentre(),
          "Volume\nThe fader's level, after this channel's devices, in dB." },
        { "delay cell", s.get(), s->delayCellArea.getCentre(),
          "Track Delay\nDelays (or pre-delays) this channel to line it up with the rest. Drag the number, double-click for 0, "
          "right-click for ms / samples." },
        { "history", history.get(), history->historyArea.getCentre(),
          u8 ("Level history\nThe last ~9 seconds of this channel. \xe2\x9c\xa6 marks where the agent moved something while it played.") },
        { "scale", vca.get(), vca->scaleArea.getCentre(),
          u8 ("Level scale\nThe two meter bars straddle it, and the fader shares it: \xe2\x88\x92" "60 to +6 dB.") },
        { "meter beside the cap", s.get(), { s->meterArea.getX() + 2, s->meterArea.getCentreY() }, meterTip },
        { "the fader's level line", s.get(), { s->meterArea.getCentreX(), lineY }, s->fader.getTooltip() },
        { "gain reduction", s.get(), s->grArea.getCentre(),
          u8 ("Gain reduction\nHow much the chain's dynamics are pulling this channel down right now, over a 0\xe2\x80\x93" "18 dB span.") },
        { "head bar", s.get(), { 60, 14 }, "Track name\nLead Vox\nDouble-click to rename. Right-click for the track menu." },
        { "master's head bar", master.get(), { 40, 14 }, "Master\nEverything sums here. Right-click for the menu." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.strip->tooltipAt (c.at), c.text) << c.what;

    ASSERT_TRUE (s->faderIsTrackGain());
    EXPECT_TRUE (s->fader.getTooltip().startsWith (u8 ("Track gain \xe2\x80\x94 the reading line\nThe gain before this channel's devices")))
        << s->fader.getTooltip();
    // Added only after the table has run, because one of its rows expects the slot's text without
    // a handler.
    s->onAddDeviceAt = [] (juce::Rectangle<int>) {};
    EXPECT_EQ (s->tooltipAt (emptySlotOf (*s)), "Empty insert slot\nClick to add a device here.");

    // The pan position in the tooltip, as the strip, the track header and the commands' answers
    // write it.
    const auto panTail = "\nWhere this channel sits between left and right. Double-click the ribbon to type a value.";
    struct Pan { double value; const char* position; };
    // The position is the value times 50, rounded with halves going away from the centre: 0.25
    // gives 12.5 and reads "13R", -0.24 gives 12 and reads "12L", and -0.01 gives 0.5 and still
    // reads "1L".
    for (auto c : { Pan { -0.01, "1L" }, Pan { -0.5, "25L" }, Pan { 0.0, "C" }, Pan { 1.0, "50R" }, Pan { 0.25, "13R" },
                    Pan { -0.25, "13L" }, Pan { -0.24, "12L" } })
    {
        // The value changes without telling the slider's listeners, so just the reading of it is
        // tested.
        s->pan.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (s->tooltipAt ({ s->panArea.getX() + 2, s->panArea.getCentreY() }), u8 ("Pan \xe2\x80\x94 ") + c.position + panTail)
            << c.value;
        // The strip, the track header and the command answers are held to the same text here, so a
        // change to the rounding in one of them has to reach the others.
        EXPECT_EQ (ChannelStrip::panText (s->pan.getValue()), c.position) << c.value;
        EXPECT_EQ (TrackHeadColumn::panText (s->pan.getValue()), c.position) << c.value;
        EXPECT_EQ (dawcmd::panReadout (s->pan.getValue()), c.position) << c.value;
    }

    // The master's mix-sum paragraph.
    const auto paragraph = u8 ("\nThe tick past the bar is where the mix would be if its tracks simply added up. A gap means they are "
                               "cancelling each other \xe2\x80\x94 opposite polarity, or one a few milliseconds late \xe2\x80\x94 which "
                               "no stereo meter can see; red from 3 dB.");
    EXPECT_EQ (s->mixSumTip(), "");
    EXPECT_EQ (master->mixSumTip(), paragraph);
    // The state is written straight into the fields, without any audio. While a reading is shown,
    // mixSumLow alone decides whether the line ends in "they cancel": the number stays at -4.2 in
    // both checks.
    master->mixSumShown = true;
    master->mixSumLow = true;
    master->mixSumDb = -4.2f;
    EXPECT_EQ (master->mixSumTip(), paragraph + u8 ("\nNow: -4.2 dB against what the tracks add up to \xe2\x80\x94 they cancel"));
    master->mixSumLow = false;
    EXPECT_EQ (master->mixSumTip(), paragraph + "\nNow: -4.2 dB against what the tracks add up to");
    master->mixSumShown = false;
    // With no reading shown, the reason takes the place of the "Now" line.
    master->mixSumReason = "nothing is playing";
    EXPECT_EQ (master->mixSumTip(), paragraph + "\nNot read now: nothing is playing");
}

TEST_F (DawMixerPointer, TitlesIdentityAndRename)
{
    auto s = leadStrip();
    // Must come before the table, which reads the first two entries of sendKnobs.
    s->setSendTargets ({ "A", "" }, {});
    auto r = returnStrip();
    struct Case { juce::Component* control; const char* title; };
    const Case cases[] = { { &s->fader, "Volume, Lead Vox" }, { &s->armKey, "Record arm, Lead Vox" }, { &s->pan, "Pan, Lead Vox" },
                           { &s->powerLamp, "Power, Lead Vox" }, { s->sendKnobs[0], "Send to A, Lead Vox" },
                           { s->sendKnobs[1], "Send to 2, Lead Vox" }, { &r->tapButton, "Send tap, pre or post fader, A" } };
    for (const auto& c : cases)
        EXPECT_EQ (c.control->getTitle(), c.title);

    // The identity: the tint of the fader and pan, the keys' and lamp's colour; dark while off.
    lead->setColour (juce::Colour (0xff3aa0e0));
    // The track's new colour is applied by this call, so it is made by hand after setColour.
    s->applyIdentity();
    const auto lit = juce::Colour (0xff3aa0e0);
    // Both sides are widened to 64 bits because an opaque ARGB value such as 0xff3aa0e0 is too
    // large for a signed 32-bit integer.
    EXPECT_EQ ((juce::int64) s->fader.getProperties()["tint"], (juce::int64) lit.getARGB());
    EXPECT_EQ ((juce::int64) s->pan.getProperties()["tint"], (juce::int64) lit.getARGB());
    EXPECT_EQ (s->muteKey.colour, lit);
    EXPECT_EQ (s->soloKey.colour, lit);
    EXPECT_EQ (s->powerLamp.colour, lit);

    // Red is a marker: if applyIdentity rewrote the key although the track's colour had not
    // changed, the marker would be gone.
    s->muteKey.colour = juce::Colours::red;
    s->applyIdentity();
    EXPECT_EQ (s->muteKey.colour, juce::Colours::red) << "the same colour again changes nothing";

    s->setDisplayActive (false);
    // The saturation is replaced by 0.06 while the brightness is scaled, here from about 0.88 to
    // 0.70. Switching the display off also overwrites the red marker, since the colour to show has
    // now changed.
    const auto dark = lit.withSaturation (0.06f).withMultipliedBrightness (0.8f);
    EXPECT_EQ ((juce::int64) s->fader.getProperties()["tint"], (juce::int64) dark.getARGB());
    EXPECT_EQ (s->muteKey.colour, dark);

    // A committed name arrives trimmed; a commit after the strip is gone does nothing.
    listen (*s);
    s->startRename();
    ASSERT_TRUE (s->isRenaming());
    EXPECT_EQ (s->renameField().getText(), "Lead Vox");
    s->renameField().setText (" Bass ");
    s->renameField().commit();
    EXPECT_EQ (calls.joinIntoString ("|"), "rename Bass");

    calls.clear();
    // A renameText that has been set takes the place of the track's name as the text the field
    // starts with.
    s->renameText = "Lead";
    s->startRename();
    EXPECT_EQ (s->renameField().getText(), "Lead");
    // Copied out while the field still exists, because the field goes away with the strip on the
    // next line.
    auto commitLater = s->renameField().commitAction;
    s.reset();
    ASSERT_NE (commitLater, nullptr);
    // calls belongs to the fixture and outlives the strip, so a rename that still got through
    // would be recorded and fail the check below.
    commitLater ("Bass");
    EXPECT_TRUE (calls.isEmpty());
}
