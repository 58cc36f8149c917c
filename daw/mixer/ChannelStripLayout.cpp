// Where the strip's rows, controls and painted areas sit for its kind, width mode, view
// preferences and height: the compaction levels, the head bar and the insert rack.
#include "daw/mixer/ChannelStrip.h"
#include "daw/mixer/OutputKeyText.h"

#include "daw/app/Prefs.h"
#include "daw/look/PelPalette.h"

namespace channel_strip_layout_detail
{
    /** What the layout shows for one strip, before the level is chosen. */
    struct Plan
    {
        // Filled once in resized() and then read by both the height estimate and the placement, so
        // the two work from the same flags.
        bool narrow = false, isTrack = false, isMaster = false, chainPlugin = false, faderOnMeter = false;
        bool delayRows = false, keepRow = false, ioSection = false, inputRows = false, monitorKeys = false;
        bool sends = false, widthRow = false;
        // The highest compaction level tried. resized() raises it to 10 when the input rows are
        // shown, since levels 9 and 10 remove those rows.
        int maxLevel = 8;
    };

    // Height reserved at the foot of the strip. The terms mirror the cuts in resized(): 40 is the
    // latency key, a gap and the delay cell (15 + 1 + 24), 24 is the readout with its gap, 14 is
    // twice the largest meter inset, and 21 is the output key with its gap. Change them together.
    int bottomAllowance (const Plan& p, int level)
    {
        const int delay = p.delayRows ? (p.keepRow ? 40 : 25) : 0;
        return delay + (p.faderOnMeter ? 14 : 24) + (level <= 2 && ! p.ioSection ? 21 : 0);
    }

    // Height used from the top, again matching the cuts in resized(). 34 is the head bar plus the
    // 4 px margins, 23 the button row with its gap, and 55, 36 and 17 are racks of three, two and
    // one slots.
    int fixedAllowance (const Plan& p, int level)
    {
        int sum = 34;

        if (p.isTrack)                  sum += 23;
        sum += level == 0 ? 55 : level == 1 ? 36 : 17;
        // With a chain plug-in this covers the IN and OUT bars and their three gaps: 14 + 2 + 2 +
        // 14 + 2 = 34. Without one it is a single readout and a gap, 29 + 2 = 31.
        sum += p.chainPlugin ? (level < 5 ? 34 : 30) : (level < 5 ? 31 : 24);
        if (p.sends && level < 7)       sum += 56;
        sum += level < 4 ? 20 : level <= 5 ? 16 : 0;
        if (p.widthRow)                 sum += 19;

        if (p.ioSection)
        {
            if (level < 3)
                sum += 28;

            if (p.inputRows)
                sum += level < 5 ? (p.monitorKeys ? 73 : 45) : level <= 8 ? (p.monitorKeys ? 51 : 34) : 17;
        }

        return sum;
    }

    /** A running cut of the rows: from the top, from the bottom, never past what is left. */
    struct Rows
    {
        // The two edges move towards each other as rows are cut. Requests are clamped, so in a
        // strip that is too low the later rows come out short or empty instead of overlapping.
        int x, width, top, bottom;

        int remaining() const               { return juce::jmax (0, bottom - top); }

        juce::Rectangle<int> fromTop (int h)
        {
            const int taken = juce::jmin (remaining(), juce::jmax (0, h));
            juce::Rectangle<int> r (x, top, width, taken);
            top += taken;
            return r;
        }

        juce::Rectangle<int> fromBottom (int h)
        {
            const int taken = juce::jmin (remaining(), juce::jmax (0, h));
            // The edge moves first, so the returned row sits directly above whatever was cut from
            // the bottom before it.
            bottom -= taken;
            return { x, bottom, width, taken };
        }

        void gapTop (int g)                 { top += juce::jmin (remaining(), g); }
        void gapBottom (int g)              { bottom -= juce::jmin (remaining(), g); }
    };

    /** Cuts rows off the top of an area, never past its bottom. */
    struct Cutter
    {
        juce::Rectangle<int> area;

        // The gap is also taken from what is left, so the last row of a tight area simply loses
        // its spacing.
        juce::Rectangle<int> take (int h, int gap = 0)
        {
            auto r = area.removeFromTop (juce::jmin (area.getHeight(), h));
            area.removeFromTop (juce::jmin (area.getHeight(), gap));
            return r;
        }
    };
}

int ChannelStrip::columnWidth (int mode, bool vca)
{
    // A VCA has one width, whatever mode the other strips are in.
    if (vca)
        return 60;

    return mode == 0 ? 60 : mode == 2 ? 150 : 104;
}

// Returns the largest bold size from 15 down to 13 whose text fits the width. 12 is returned
// without measuring, so a long name may still be too wide at that size.
int ChannelStrip::nameFontHeight (const juce::String& name, int width)
{
    for (int h : { 15, 14, 13 })
        if (juce::Font ((float) h, juce::Font::bold).getStringWidthFloat (name) <= (float) width)
            return h;

    return 12;
}

// Slots in order: power lamp, fold button, VCA mark, letter badge, name; those that do not apply
// stay empty. The name gets what the others leave. On a 104 px track strip with a fold button and
// no letter, the lamp slot spans 2 to 24, the button starts at 86 and the name gets 50 px from x =
// 31.
std::array<juce::Rectangle<int>, 5> ChannelStrip::headBarLayout() const
{
    std::array<juce::Rectangle<int>, 5> out;
    const juce::Rectangle<int> bar (2, 2, getWidth() - 4, 26);
    int cursor = bar.getX();
    int right = bar.getRight();

    if (track != nullptr)
    {
        out[0] = { cursor, bar.getY(), juce::jmin (bar.getWidth(), 22), 26 };
        cursor = out[0].getRight();
        cursor += juce::jmin (2, juce::jmax (0, right - cursor));
    }
    else
    {
        cursor += 4;
    }

    if (hasFoldButton)
    {
        out[1] = { juce::jmax (cursor, right - 16), bar.getY(), juce::jmin (16, juce::jmax (0, right - cursor)), 26 };
        right = out[1].getX();
    }

    int nameX = cursor + 5;
    // Five pixels are kept free on each side; the VCA mark and the badge below then eat into this
    // width from the left.
    int nameW = juce::jmax (0, right - cursor - 10);

    if (isVca)
    {
        out[2] = { nameX, bar.getY(), juce::jmin (nameW, 10), 26 };
        const int used = out[2].getWidth();
        const int gap = juce::jmin (3, nameW - used);
        nameX += used + gap;
        nameW -= used + gap;
    }

    if (letter.isNotEmpty())
    {
        const int slot = juce::jmin (nameW, 17);
        // The 15 px badge is centred in a slot of up to 17 px, which leaves 1 px on each side when
        // there is room.
        out[3] = { nameX + (slot - 15) / 2, bar.getY() + 7, 15, 15 };
        const int gap = juce::jmin (4, nameW - slot);
        nameX += slot + gap;
        nameW -= slot + gap;
    }

    out[4] = { nameX, bar.getY(), juce::jmax (0, nameW), 26 };
    return out;
}

void ChannelStrip::placeOutputKey (juce::Rectangle<int> area, bool inIoSection)
{
    auto& props = outputButton.getProperties();
    const bool choosable = onOutput != nullptr;

    // Three looks: a plain well when nothing can be chosen, a well with a drop-down in the In/Out
    // section, and a glass key when it stands alone at the bottom.
    if (! choosable)
    {
        props.set ("well", true);
        props.set ("glass", false);
        props.set ("dropdown", false);
    }
    else
    {
        props.set ("well", inIoSection);
        props.set ("glass", ! inIoSection);
        props.set ("dropdown", inIoSection);
    }

    juce::String fullOutput;

    if (currentOutput != nullptr)
    {
        // The look draws a drop-down's text between 8 px margins, left of its caret, and a
        // key's text centred on it.
        fullOutput = currentOutput();
        const auto font = getLookAndFeel().getTextButtonFont (outputButton, area.getHeight());
        const auto width = (float) (area.getWidth() - (inIoSection ? 24 : 10));
        // Capitals are applied before the text is fitted, so the width is measured on the letters
        // that are shown.
        const auto text = dawmixer::outputKeyText (inIoSection ? juce::String() : juce::String::fromUTF8 ("\xe2\x96\xb8 "),
                                          fullOutput.toUpperCase(), font, width);
        outputButton.setButtonText (text);
    }

    outputButton.setColour (juce::TextButton::buttonColourId, inIoSection ? juce::Colours::transparentBlack : PelPalette::panelHi);

    // The full name of the output, whatever the key could show of it.
    const auto named = [&fullOutput] (const juce::String& tip)
    {
        return fullOutput.isEmpty() ? tip : tip + "\nNow: " + fullOutput;
    };

    if (key == "master")
    {
        outputButton.setEnabled (choosable);
        outputButton.setTooltip (named (choosable
            ? juce::String::fromUTF8 ("Main Out \xe2\x80\x94 the audio device the whole mix leaves through. Click to send it somewhere "
                                      "else; the device itself is set up in Preferences \xe2\x96\xb8 Audio.")
            : juce::String::fromUTF8 ("Hardware output \xe2\x80\x94 the mix leaves here. No audio output device is available to choose "
                                      "from: set one up in Preferences \xe2\x96\xb8 Audio.")));
    }
    else if (choosable)
    {
        // The key shows capitals, hence the comparison without case. If the full name is not found
        // in the label, the tooltip has to carry it.
        const bool shortened = ! outputButton.getButtonText().containsIgnoreCase (fullOutput);
        outputButton.setTooltip (shortened ? named ("Output routing") : juce::String ("Output routing"));
    }

    outputButton.setBounds (area);
    // resized() hides the key before each layout, so placing it must also show it again.
    outputButton.setVisible (true);
}

// Builds the plan, picks a compaction level, then cuts rows inwards from the top and the bottom;
// the meter block gets whatever is left between them. The order of the cuts therefore decides both
// the stacking and who goes short in a low strip.
void ChannelStrip::resized()
{
    using namespace channel_strip_layout_detail;
    const auto& prefs = dawprefs::live();

    Plan p;
    p.narrow = widthMode == 0;
    p.isTrack = track != nullptr;
    p.isMaster = key == "master";
    p.chainPlugin = hasChainPlugin;
    p.faderOnMeter = ! p.narrow && ! isVca && ! levelHistoryShown;
    p.delayRows = ! p.narrow && prefs.showTrackDelay && delayMs != nullptr;
    p.keepRow = p.delayRows && keepsLatency != nullptr;
    p.inputRows = ioKnown;
    p.ioSection = ! p.narrow && prefs.showIoSection && (p.inputRows || onOutput != nullptr || p.isMaster);
    p.monitorKeys = currentMonitor != nullptr;
    p.sends = ! sendKnobs.isEmpty();
    p.widthRow = widthMode == 2 && p.chainPlugin && ! isVca && ! p.isMaster;
    p.maxLevel = p.ioSection && p.inputRows ? 10 : 8;

    // Kept beyond the layout because the fader's hit test, its tooltip and the repaint after a
    // move depend on it, and the look needs the same answer.
    faderOnMeter = p.faderOnMeter;
    faderLook.faderOnMeter = p.faderOnMeter;
    faderLook.capWidth = 32;

    // The level: the first whose rows leave the fader its minimum length.
    const int height = getHeight();
    // The fader gets 35 percent of the height but at least 96 px: 140 px in a strip 400 px high,
    // 96 px in one of 200.
    const int minFader = juce::jmax (96, juce::roundToInt (0.35 * height));
    int level = 0;

    if (! p.narrow)
    {
        // Starts from the tightest level, which stands if none leaves enough room. Narrow strips
        // skip the search and stay at 0.
        level = p.maxLevel;

        for (int l = 0; l <= p.maxLevel; ++l)
        {
            // A track strip 300 px high, with chain plug-in and fader on the meter but no sends,
            // extra rows or In/Out section, needs 105 px of fader. Level 0 leaves 300 - 35 - 166 =
            // 99, too little; level 1 drops a rack slot and leaves 118, so it is chosen.
            if (height - bottomAllowance (p, l) - fixedAllowance (p, l) >= minFader)
            {
                level = l;
                break;
            }
        }
    }

    compactionLevel = level;

    // Clear every result, then place the rows.
    for (auto* r : { &buttonRowArea, &ioArea, &ioInputLabelArea, &ioMonitorLabelArea, &ioOutputLabelArea, &inBarArea, &outBarArea,
                     &readoutArea, &volumeTipArea, &rackArea, &panArea, &delayCellArea, &meterArea, &scaleArea, &grArea,
                     &historyArea, &foldArea })
        *r = {};

    // Hidden first and shown again by the section that places them, so a control whose row is
    // dropped at this level does not linger at its old bounds.
    for (auto* c : std::initializer_list<juce::Component*> { &outputButton, &inputSourceButton, &inputChannelButton, &monitorInKey,
                                                             &monitorAutoKey, &monitorOffKey, &delayCell, &keepLatencyButton,
                                                             &widthSlider, &armKey })
        c->setVisible (false);

    const auto inner = getLocalBounds().reduced (4);
    const int headHeight = juce::jmin (26, inner.getHeight());
    Rows rows { inner.getX(), inner.getWidth(), inner.getY() + headHeight, inner.getBottom() };

    // These bounds are centred in the lamp slot of headBarLayout(), which spans x 2 to 24 and y 2
    // to 28; move both together.
    if (hasTrackControls && track != nullptr)
        powerLamp.setBounds (5, 8, 16, 14);

    // 1. The button row.
    if (p.isTrack)
    {
        buttonRowArea = rows.fromTop (p.narrow ? 18 : 20);
        const bool armAndFreeze = ! p.narrow && ! isReturn;
        armKey.setEnabled (onArm != nullptr && ! isReturn);

        if (isReturn || track == nullptr)
        {
            freezeKey.setEnabled (false);
            freezeKey.setTooltip ("Can't freeze: this track's output feeds another track. Freeze the bus it plays into instead.");
        }
        else if (canFreeze != nullptr && ! canFreeze())
        {
            freezeKey.setEnabled (false);
            freezeKey.setTooltip ("Can't freeze: this track's output feeds another track. Freeze the bus it plays into instead.");
        }
        else
        {
            freezeKey.setEnabled (true);
            freezeKey.setTooltip ("Freeze track");
        }

        juce::Array<juce::Component*> keys { &muteKey, &soloKey };

        if (armAndFreeze)
        {
            keys.add (&armKey);
            keys.add (&freezeKey);
        }

        freezeKey.setVisible (armAndFreeze);
        armKey.setVisible (armAndFreeze);
        muteKey.setVisible (true);
        soloKey.setVisible (true);

        auto keyPart = buttonRowArea;

        if (isReturn && ! p.narrow)
        {
            // A return has mute and solo in the first 46 px and its tap button in the rest of the
            // row. In the narrow mode the tap button goes to the foot of the strip instead.
            keyPart = buttonRowArea.withWidth (juce::jmin (inner.getWidth(), 46));
            const int tapX = keyPart.getRight() + 3;
            tapButton.setBounds (tapX, buttonRowArea.getY() + 1, juce::jmax (0, buttonRowArea.getRight() - tapX),
                                 juce::jmax (0, buttonRowArea.getHeight() - 2));
        }

        const int share = (keyPart.getWidth() - 2) / keys.size();
        int x = keyPart.getX() + 1;

        for (int i = 0; i < keys.size(); ++i)
        {
            // The last key takes what the division leaves over. With four keys in a 96 px row,
            // three are 23 px wide and the last 25, so the row ends flush.
            const int w = i == keys.size() - 1 ? keyPart.getX() + 1 + (keyPart.getWidth() - 2) - x : share;
            keys[i]->setBounds (x, buttonRowArea.getY() + 1, juce::jmax (0, w), juce::jmax (0, buttonRowArea.getHeight() - 2));
            x += share;
        }

        rows.gapTop (3);
    }

    // The level limit must agree with the allowances above, which count the output key up to level
    // 2. The master shows it even when there is nothing to choose.
    const bool outputKeyShown = (onOutput != nullptr || p.isMaster) && level < 3;

    // 2. The In/Out section.
    if (p.ioSection)
    {
        // Has to equal the In/Out part of fixedAllowance() wherever rows are shown: at level 0
        // with monitor keys both come to 28 + 39 + 34 = 101.
        int ioHeight = level < 3 ? 28 : 0;

        if (p.inputRows)
            ioHeight += level < 9 ? (p.monitorKeys ? (level < 5 ? 39 : 17) : (level < 5 ? 11 : 0)) + 34 : level == 9 ? 17 : 0;

        ioArea = rows.fromTop (ioHeight);
        Cutter cut { ioArea.reduced (2, 0) };

        if (p.inputRows)
        {
            if (level < 5)
                ioInputLabelArea = cut.take (11);

            // Rows give way in steps as the level rises: the output key at 3, the labels at 5, the
            // channel and monitor rows at 9, and the source button at 10.
            if (level < 10)
            {
                inputSourceButton.setBounds (cut.take (15, 2));
                inputSourceButton.setVisible (true);
            }

            if (level < 9)
            {
                inputChannelButton.setBounds (cut.take (15, 2));
                inputChannelButton.setVisible (true);
            }

            if (level < 9 && p.monitorKeys)
            {
                if (level <= 4)
                    ioMonitorLabelArea = cut.take (11);

                auto row = cut.take (15, 2);
                const int third = row.getWidth() / 3;
                monitorInKey.setBounds (row.removeFromLeft (third));
                monitorAutoKey.setBounds (row.removeFromLeft (juce::jmin (row.getWidth(), third)));
                // The Off key takes the rest of the row, including the pixels lost in dividing by
                // three.
                monitorOffKey.setBounds (row);

                for (auto* k : { &monitorInKey, &monitorAutoKey, &monitorOffKey })
                    k->setVisible (true);

                refreshMonitorKeys();
            }
        }

        if (outputKeyShown)
        {
            ioOutputLabelArea = cut.take (11);
            placeOutputKey (cut.take (15), true);
        }

        refreshIoCells();

        // Nothing was placed, so the area is emptied rather than left as a section without
        // content.
        if (! (p.inputRows && level < 10) && ! outputKeyShown)
            ioArea = {};
    }

    // 3. The IN bar, or the readout.
    if (p.chainPlugin && ! p.narrow)
    {
        inBarArea = rows.fromTop (level < 5 ? 14 : 12).reduced (3, 0);
        rows.gapTop (2);
    }
    else
    {
        readoutArea = rows.fromTop (level < 5 ? 29 : 22).reduced (1, 0);
        volumeTipArea = readoutArea;
    }

    // 4. The insert rack and the OUT bar.
    if (! p.narrow)
    {
        rackRows = level == 0 ? 3 : level == 1 ? 2 : 1;
        // Slots are 17 px high at a pitch of 19, and the last one needs no gap: three rows take 55
        // px. rackRows and rackArea must be set before layoutInsertRack() reads them.
        rackArea = rows.fromTop (rackRows * 19 - 2);
        layoutInsertRack();

        if (! inBarArea.isEmpty())
        {
            rows.gapTop (2);
            outBarArea = rows.fromTop (inBarArea.getHeight()).reduced (3, 0);
        }

        rows.gapTop (2);
    }
    else
    {
        rackRows = 0;
        // Run even without a rack, because it also clears the chips' areas and the scroll position
        // left from a wider layout.
        layoutInsertRack();

        if (isReturn)
        {
            tapButton.setBounds (rows.fromBottom (18));
            rows.gapBottom (1);
        }
    }

    // 5. The output key at the bottom.
    if (! p.ioSection && ! p.narrow && outputKeyShown)
    {
        placeOutputKey (rows.fromBottom (16), false);
        rows.gapBottom (5);
    }

    // 6. The Track Delay rows.
    if (p.delayRows)
    {
        // Cut from the bottom upwards, so the latency key, taken first, ends up below the delay
        // cell.
        if (p.keepRow)
        {
            keepLatencyButton.setBounds (rows.fromBottom (15).reduced (2, 0));
            keepLatencyButton.setVisible (true);
            rows.gapBottom (1);
            refreshKeepLatch();
        }

        delayCellArea = rows.fromBottom (24).reduced (2, 0);
        delayCell.setBounds (delayCellArea);
        delayCell.setVisible (true);

        // A layout during a drag must not pull the value from under the mouse. The silent set also
        // keeps onDelay from firing.
        if (! delayCell.isDragging())
            delayCell.setValue (delayMs(), juce::dontSendNotification);
    }

    // 7. The readout at the bottom.
    if (! p.narrow && level < 8 && p.chainPlugin && ! p.faderOnMeter)
    {
        readoutArea = rows.fromBottom (22).reduced (2, 0);
        volumeTipArea = readoutArea;
        rows.gapBottom (2);
    }

    // 8. The width ribbon.
    if (p.widthRow)
    {
        widthSlider.setBounds (rows.fromBottom (17).reduced (2, 0));
        widthSlider.setVisible (true);
        rows.gapBottom (2);
    }

    // 9. The pan row, then the sends.
    if (! isVca)
    {
        panArea = rows.fromTop (level < 4 ? 18 : 14);
        pan.setSliderStyle (juce::Slider::LinearHorizontal);

        // From level 4 on the row is 14 px instead of 18, and the slider shrinks to 10 px to fit
        // it.
        if (level < 4)
            pan.setBounds (inner.getX() + 8, panArea.getY() + 1, inner.getWidth() - 8, juce::jmin (16, panArea.getHeight()));
        else
            pan.setBounds (inner.getX() + 6, panArea.getY() + 2, inner.getWidth() - 4, juce::jmin (10, panArea.getHeight()));

        rows.gapTop (2);
    }

    if (p.sends && level < 7)
    {
        // A fixed window of 54 px shows two knobs at their pitch of 26 px; further ones are
        // reached by scrolling.
        auto area = rows.fromTop (54);
        rows.gapTop (2);
        sendView.setBounds (area);
        sendView.setVisible (true);
        // Even knobs at the left with their label after them, odd ones at the right with
        // their label before them.
        const int contentWidth = juce::jmax (0, area.getWidth() - sendView.getScrollBarThickness());
        int y = 0;

        for (int j = 0; j < sendKnobs.size(); ++j)
        {
            // With 80 px of content width the odd knobs start at x = 54. Each knob moves y on, so
            // left and right ones are staggered, not paired.
            sendKnobs[j]->setBounds (j % 2 == 1 ? juce::jmax (2, contentWidth - 26) : 2, y, 24, 24);
            y += 26;
        }

        sendContent.setSize (contentWidth, juce::jmax (y, area.getHeight()));
    }
    else
    {
        sendView.setVisible (false);
    }

    // 10. The meter block.
    auto block = juce::Rectangle<int> (inner.getX(), rows.top, inner.getWidth(), rows.remaining());

    if (p.faderOnMeter)
    {
        // Takes up to 7 px off each end, but not so much that the block falls below 96 px: 120 px
        // gives 7, 100 gives 2, 96 gives 0.
        meterInset = juce::jmin (7, juce::jmax (0, (block.getHeight() - 96) / 2));
        block = block.reduced (0, meterInset);
    }
    else
    {
        meterInset = 0;
    }

    // The same rows without the inset; the scale uses it further down so that its end numerals
    // have room beyond the meter.
    const auto fullHeight = juce::Rectangle<int> (inner.getX(), rows.top, inner.getWidth(), rows.remaining());

    if (isVca)
    {
        // 42 px holds the scale, a gap and the fader: 22 + 4 + 16.
        const int w = juce::jmin (inner.getWidth() - 4, 42);
        auto column = block.withSizeKeepingCentre (juce::jmax (0, w), block.getHeight());
        scaleArea = column.removeFromLeft (juce::jmin (22, column.getWidth()));
        column.removeFromLeft (juce::jmin (4, column.getWidth()));
        fader.setBounds (column.removeFromLeft (juce::jmin (16, column.getWidth())));
    }
    else if (p.narrow)
    {
        // 34 px holds the fader, a gap and the meter: 16 + 3 + 15.
        auto column = block.withSizeKeepingCentre (juce::jmin (inner.getWidth(), 34), block.getHeight());
        meterArea = column.removeFromRight (juce::jmin (15, column.getWidth()));
        column.removeFromRight (juce::jmin (3, column.getWidth()));
        fader.setBounds (column.removeFromLeft (juce::jmin (16, column.getWidth())));
    }
    else
    {
        const bool gr = chipsShowGr;
        juce::Rectangle<int> meterPart;

        if (widthMode == 1)
        {
            // An inner width of 96 px with gain reduction leaves 78, which is cut to 64 when the
            // fader lies on the meter. The 14 px set aside leave room for the separate bar to the
            // right of the centred block.
            const int w = juce::jlimit (24, p.faderOnMeter ? 64 : 70, inner.getWidth() - 4 - (gr ? 14 : 0));
            meterPart = block.withSizeKeepingCentre (w, block.getHeight());

            if (gr)
                grArea = { meterPart.getRight() + 2, block.getY(), 5, block.getHeight() };

            if (! p.faderOnMeter)
            {
                // The fader gives way before the meter does: at a block width of 30 it is 12 px
                // wide, and from 40 on it has its full 16.
                fader.setBounds (meterPart.removeFromLeft (juce::jmin (16, juce::jmax (w, 36) - 24)));
                meterPart.removeFromLeft (juce::jmin (6, meterPart.getWidth()));
            }
        }
        else
        {
            meterPart = block.withX (inner.getX() + 4).withWidth (juce::jmax (0, inner.getWidth() - 8));

            if (gr)
            {
                grArea = meterPart.removeFromRight (juce::jmin (7, meterPart.getWidth()));
                meterPart.removeFromRight (juce::jmin (2, meterPart.getWidth()));
                // As much is taken from the left as the reduction bar and its gap took from the
                // right, 7 + 2, so the meter stays centred.
                meterPart.removeFromLeft (juce::jmin (9, meterPart.getWidth()));
            }

            if (! p.faderOnMeter)
            {
                fader.setBounds (meterPart.removeFromLeft (juce::jmin (16, meterPart.getWidth())));
                meterPart.removeFromLeft (juce::jmin (3, meterPart.getWidth()));
            }
        }

        meterArea = meterPart;
        const int meterWidth = meterArea.getWidth();

        // The scale needs a minimum meter width and leaves at least 16 px for the bars, 8 on each
        // side. A 64 px meter under the fader gets a 32 px scale, the same width as the cap.
        if (meterWidth >= (p.faderOnMeter ? 40 : 30))
            scaleArea = meterArea.withSizeKeepingCentre (juce::jmin (meterWidth - 16, p.faderOnMeter ? 32 : 22), meterArea.getHeight());

        if (p.faderOnMeter)
        {
            if (! scaleArea.isEmpty())
                scaleArea = scaleArea.withY (fullHeight.getY()).withHeight (fullHeight.getHeight());

            // The fader covers the whole meter here; its hit test decides which part of that
            // answers the mouse.
            fader.setBounds (meterArea);
        }

        if (levelHistoryShown)
        {
            // The history takes the joint space of meter, scale and reduction bar, so it has to be
            // worked out before those three are emptied.
            historyArea = meterArea;

            if (! scaleArea.isEmpty())
                historyArea = historyArea.getUnion (scaleArea);

            if (! grArea.isEmpty())
                historyArea = historyArea.getUnion (grArea);

            meterArea = scaleArea = grArea = {};
        }
    }

    // Taken from headBarLayout(), so the clickable area matches the slot that the name was laid
    // out around.
    foldArea = hasFoldButton ? headBarLayout()[1] : juce::Rectangle<int>();
    foldButtonBounds = foldArea;
}

void ChannelStrip::layoutInsertRack()
{
    rackSlots.clearQuick();

    // Cleared before anything else, so a chip without a slot cannot be hit at its old place.
    for (auto& chip : chips)
        chip.area = {};

    if (rackArea.isEmpty() || rackRows == 0)
    {
        rackScroll = 0.0f;
        rackScrollRounded = 0;
        rackContentHeight = 0;
    }
    else
    {
        // One slot more than there are chips, so an empty one is there to add to. Five chips in a
        // three-row rack make six slots, 112 px of content in a 55 px window, and the scroll can
        // reach 57.
        const int slots = juce::jmax (rackRows, (int) chips.size() + 1);
        rackContentHeight = slots * 19 - 2;
        // Clamped on each layout, so removing chips or enlarging the rack pulls the scroll back
        // instead of showing blank space.
        rackScroll = juce::jlimit (0.0f, (float) juce::jmax (0, rackContentHeight - rackArea.getHeight()), rackScroll);
        rackScrollRounded = juce::roundToInt (rackScroll);

        for (int j = 0; j < slots; ++j)
        {
            // Slots include the scroll offset and can lie partly or wholly outside the rack, so
            // code that looks up a point checks rackArea first.
            const juce::Rectangle<int> slot (rackArea.getX(), rackArea.getY() + 19 * j - rackScrollRounded, rackArea.getWidth(), 17);
            rackSlots.add (slot);

            if (j < (int) chips.size())
                chips[(size_t) j].area = slot;
        }
    }

    reresolveRackHover();
}

// Gives the index of the free slot under the point, or -1 outside the rack, in the 2 px gap
// between slots, or on a chip. Chips fill the first slots, so with two of them the first free
// index is 2.
int ChannelStrip::emptySlotAt (juce::Point<int> p) const
{
    if (! rackArea.contains (p))
        return -1;

    for (int j = 0; j < rackSlots.size(); ++j)
    {
        if (! rackSlots[j].contains (p))
            continue;

        for (const auto& chip : chips)
            if (chip.area == rackSlots[j])
                return -1;

        return j;
    }

    return -1;
}

bool ChannelStrip::showsHandCursorAt (juce::Point<int> p) const
{
    // An empty slot earns the hand only if there is a handler that can add a device to it.
    if (onAddDeviceAt != nullptr && emptySlotAt (p) >= 0)
        return true;

    if (rackArea.contains (p))
        for (const auto& chip : chips)
            if (! chip.area.isEmpty() && chip.area.contains (p))
                return true;

    return hasFoldButton && foldArea.contains (p);
}

// After a layout or a scroll the chips may have moved under a mouse that stayed still, so the
// hover is worked out again from the current position.
void ChannelStrip::reresolveRackHover()
{
    if (! isMouseOver (true))
        return;

    const auto mouse = getMouseXYRelative();
    const int slot = onAddDeviceAt != nullptr ? emptySlotAt (mouse) : -1;
    int chipIndex = -1;

    if (rackArea.contains (mouse))
        for (size_t i = 0; i < chips.size(); ++i)
            if (chips[i].area.contains (mouse))
            {
                chipIndex = (int) i;
                break;
            }

    // Repaints the rack only when the hovered slot or chip has changed, which keeps repeated
    // layouts from causing needless redraws.
    if (slot != hoveredSlot || chipIndex != hoveredChip)
    {
        hoveredSlot = slot;
        hoveredChip = chipIndex;
        repaint (rackArea);
    }
}
