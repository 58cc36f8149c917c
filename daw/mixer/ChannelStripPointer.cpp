// The strip under the pointer: hover, presses, double clicks and the wheel on its painted
// areas, its tooltips, the device drops it takes, the titles it speaks, the inline rename
// and its colour identity.
#include "daw/mixer/ChannelStrip.h"
#include "daw/look/DragImage.h"

#include "daw/devices/DeviceLabels.h"
#include "daw/look/PelPalette.h"
#include "daw/look/SpokenNames.h"
#include "daw/mixer/StripPainters.h"

namespace channel_strip_pointer_detail
{
    // The tooltip literals spell their dashes and symbols as UTF-8 byte escapes, which the plain
    // const char* constructor of juce::String does not decode, so any text holding such escapes
    // has to pass through here.
    juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }

    // Matches the start of the description, case-sensitively. What follows the colon is not
    // checked, so "peldevice:" alone passes, and itemDropped hands on the whole string, prefix
    // included.
    bool acceptsDrag (const juce::String& description)
    {
        for (auto* prefix : { "pelbrowser:device:", "pelbrowser:plugin:", "pelbrowser:instrument:", "peldevice:" })
            if (description.startsWith (prefix))
                return true;

        return false;
    }
}

//==============================================================================
int ChannelStrip::chipAt (juce::Point<int> p) const
{
    // Tested first so that a chip whose area reaches past the rack cannot be hit outside it. The
    // result is an index into chips, or -1 for no chip.
    if (! rackArea.contains (p))
        return -1;

    for (size_t i = 0; i < chips.size(); ++i)
        if (! chips[i].area.isEmpty() && chips[i].area.contains (p))
            return (int) i;

    return -1;
}

void ChannelStrip::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // Without an add callback no slot counts as hovered, although tooltipAt still names the empty
    // slot.
    const int slot = onAddDeviceAt != nullptr ? emptySlotAt (p) : -1;
    const int chip = chipAt (p);
    setMouseCursor (showsHandCursorAt (p) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    // Moves arrive constantly, so the rack is redrawn only when the pointer crosses to another
    // slot or chip, not on every pixel.
    if (slot != hoveredSlot || chip != hoveredChip)
    {
        hoveredSlot = slot;
        hoveredChip = chip;
        repaint (rackArea);
    }

    const bool overFold = hasFoldButton && ! foldArea.isEmpty() && foldArea.contains (p);

    if (overFold != foldHover)
    {
        foldHover = overFold;
        repaint (headBarArea());
    }
}

// No further mouseMove comes once the pointer has left, so both hover states have to be dropped
// here or their highlights would stay on screen.
void ChannelStrip::mouseExit (const juce::MouseEvent&)
{
    if (hoveredSlot >= 0 || hoveredChip >= 0)
    {
        hoveredSlot = hoveredChip = -1;
        repaint (rackArea);
    }

    if (foldHover)
    {
        foldHover = false;
        repaint (headBarArea());
    }
}

// The branches run from special areas to the general case, and each one returns, so a press has
// one outcome. A press that no branch claims ends in the plain select() at the bottom.
void ChannelStrip::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // onTouched is only the fallback for a strip without onSelect; the two are not both called.
    // The meter and clip branches below skip this fallback and call onSelect alone.
    auto select = [this]
    {
        if (onSelect != nullptr)
            onSelect();
        else if (onTouched != nullptr)
            onTouched();
    };

    // Comes before all the areas so that a right-click on the meter opens the menu without
    // resetting the peaks.
    if (e.mods.isPopupMenu())
    {
        if (onContextMenu != nullptr)
            onContextMenu();

        return;
    }

    if (meterArea.contains (p))
    {
        // -100 dB lies under the meter's -60 dB floor, so any audible level that follows becomes
        // the new peak. The timers go back to zero with the values, so that no old hold time
        // applies to a new peak.
        heldPeak = inPeak = outPeak = -100.0f;
        heldPeakMs = clipMs = lastMeterMs = inHoldMs = outHoldMs = 0;
        clipLatched = false;
        repaint (meterArea);

        for (auto area : { readoutArea, inBarArea, outBarArea })
            if (! area.isEmpty())
                repaint (area);

        if (onSelect != nullptr)
            onSelect();

        return;
    }

    // The OUT bar takes the press only while its clip latch is lit. Otherwise the press falls
    // through and selects like the rest of the strip. Unlike the meter reset above, this leaves
    // inPeak and outPeak alone.
    if (clipLatched && outBarArea.contains (p))
    {
        clipLatched = false;
        heldPeak = -100.0f;
        heldPeakMs = clipMs = lastMeterMs = 0;
        repaint (outBarArea);
        repaint (meterArea);

        if (onSelect != nullptr)
            onSelect();

        return;
    }

    // A press on a chip only selects; opening the device waits for mouseDoubleClick.
    if (chipAt (p) >= 0)
    {
        select();
        return;
    }

    const int slot = emptySlotAt (p);

    // With Shift or Command held, a press on an empty slot is meant as a selection, so it falls
    // through to select() and adds nothing.
    if (slot >= 0 && onAddDeviceAt != nullptr && ! e.mods.isShiftDown() && ! e.mods.isCommandDown())
    {
        // Copied before select(), because the selection callback may lay the rack out again and
        // move the slots.
        const auto area = rackSlots[slot];
        select();

        // Tested a second time because the callback run by select() could have cleared it.
        if (onAddDeviceAt != nullptr)
            onAddDeviceAt (area);

        return;
    }

    if (hasFoldButton && ! foldArea.isEmpty() && foldArea.contains (p))
    {
        // The second press of a double click arrives with a count of 2. Ignoring it keeps a double
        // click from folding and at once unfolding. Either way the press does not select the
        // strip.
        if (e.getNumberOfClicks() == 1 && onFoldToggle != nullptr)
            onFoldToggle();

        return;
    }

    select();
}

void ChannelStrip::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // The fold button is excluded from renaming, so quick clicks on it do not open the name field.
    const bool onFold = hasFoldButton && ! foldArea.isEmpty() && foldArea.contains (p);

    if (onRename != nullptr && headBarArea().contains (p) && ! onFold)
    {
        startRename();
        return;
    }

    const int chip = chipAt (p);

    if (chip >= 0 && onOpenDevice != nullptr)
        onOpenDevice (chips[(size_t) chip].type);
}

void ChannelStrip::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int rackHeight = rackArea.getHeight();

    // Only a rack taller than its window scrolls, and only for a mainly vertical gesture; equal
    // deltas count as vertical. Everything else goes to the base class, which passes it to the
    // parent.
    if (rackContentHeight > rackHeight && rackArea.contains (e.getPosition()) && std::abs (wheel.deltaY) >= std::abs (wheel.deltaX))
    {
        const int before = rackScrollRounded;
        // With 300 px of content in a 200 px rack the range is 0 to 100. From 40, a deltaY of -0.1
        // gives 40 + 25.6 = 65.6, shown as 66.
        rackScroll = juce::jlimit (0.0f, (float) (rackContentHeight - rackHeight), rackScroll - 256.0f * wheel.deltaY);

        // rackScroll keeps its fraction, so tiny wheel steps add up until a whole pixel changes.
        // At either end the clamped value stays put, and the event goes on to the parent, which
        // can then scroll instead.
        if (juce::roundToInt (rackScroll) != before)
        {
            layoutInsertRack();
            repaint (rackArea);
            return;
        }
    }

    juce::Component::mouseWheelMove (e, wheel);
}

//==============================================================================
juce::String ChannelStrip::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

juce::String ChannelStrip::mixSumTip() const
{
    using channel_strip_pointer_detail::u8;

    // Other strips get an empty string, so tooltipAt can append the result to the IN text
    // unconditionally.
    if (key != "master")
        return {};

    auto text = u8 ("\nThe tick past the bar is where the mix would be if its tracks simply added up. A gap means they are "
                    "cancelling each other \xe2\x80\x94 opposite polarity, or one a few milliseconds late \xe2\x80\x94 which no "
                    "stereo meter can see; red from 3 dB.");

    // A reading wins over a reason. If there is neither, the general explanation stands alone. A
    // mixSumDb of -3.24 is printed as -3.2.
    if (mixSumShown)
        text << "\nNow: " << juce::String (mixSumDb, 1) << " dB against what the tracks add up to"
             << (mixSumLow ? u8 (" \xe2\x80\x94 they cancel") : juce::String());
    else if (mixSumReason.isNotEmpty())
        text << "\nNot read now: " << mixSumReason;

    return text;
}

juce::String ChannelStrip::tooltipAt (juce::Point<int> p) const
{
    using channel_strip_pointer_detail::u8;

    // The fader can lie over the meter, so it is asked before the areas beneath it. Where its
    // hitTest refuses the point, the search goes on and the meter's own text can show.
    if (faderOnMeter && fader.isVisible() && fader.getBounds().contains (p))
    {
        // The cast is needed because hitTest and getTooltip are not const. hitTest also wants the
        // fader's own coordinates: with the fader at (10, 40), the point (14, 90) becomes (4, 50).
        auto& f = const_cast<FineSlider&> (fader);
        const auto local = p - fader.getPosition();

        if (f.hitTest (local.x, local.y))
            return f.getTooltip();
    }

    if (rackArea.contains (p))
    {
        const int chip = chipAt (p);

        if (chip >= 0)
            return deviceLabel (chips[(size_t) chip].type)
                   + "\nOn this track's chain. Click selects the track, double-click opens the device.";

        if (emptySlotAt (p) >= 0)
            return onAddDeviceAt != nullptr ? juce::String ("Empty insert slot\nClick to add a device here.")
                                            : juce::String ("Empty insert slot");
    }

    // The first area holding the point wins, so the order settles overlaps; foldArea also precedes
    // the head bar test further down. Literals such as "\x92" "60" are split on purpose: a hex
    // escape swallows every hex digit after it, so joined they would be read as one oversized
    // character.
    const std::pair<juce::Rectangle<int>, juce::String> areas[] {
        { foldArea, "Fold group\nShow or hide the tracks inside this group." },
        { inBarArea, u8 ("IN \xe2\x80\x94 into the chain\nHeld peak arriving at the first device, in dBFS. The bar is the same "
                         "\xe2\x88\x92" "60\xe2\x80\xa6+6 scale as the meter beside the fader.") + mixSumTip() },
        { outBarArea, u8 ("OUT \xe2\x80\x94 out of the channel\nHeld peak after the whole chain: compare its bar with IN's to see "
                          "what the devices between them did. The red LED latches once it passes 0 dBFS \xe2\x80\x94 click to clear it.") },
        { volumeTipArea, levelStageTitle() + (faderIsTrackGain() ? "\nThe track gain, before this channel's devices, in dB."
                                                                  : "\nThe fader's level, after this channel's devices, in dB.") },
        { delayCellArea, "Track Delay\nDelays (or pre-delays) this channel to line it up with the rest. Drag the number, "
                         "double-click for 0, right-click for ms / samples." },
        { historyArea, u8 ("Level history\nThe last ~9 seconds of this channel. \xe2\x9c\xa6 marks where the agent moved something "
                           "while it played.") },
        { scaleArea, u8 ("Level scale\nThe two meter bars straddle it, and the fader shares it: \xe2\x88\x92" "60 to +6 dB.") },
        { meterArea, "Level meter\nBright RMS body, dimmer peak extension, a held peak line (holds 1.5 s, then falls) and a red "
                     "clip latch that clears 3 s after the last over. Click to reset both now." },
        { grArea, u8 ("Gain reduction\nHow much the chain's dynamics are pulling this channel down right now, over a 0\xe2\x80\x93"
                      "18 dB span.") },
    };

    for (const auto& [area, text] : areas)
        if (! area.isEmpty() && area.contains (p))
            return text;

    if (! panArea.isEmpty() && panArea.contains (p))
    {
        return u8 ("Pan \xe2\x80\x94 ") + panText (pan.getValue())
               + "\nWhere this channel sits between left and right. Double-click the ribbon to type a value.";
    }

    if (headBarArea().contains (p))
        return key == "master" ? juce::String ("Master\nEverything sums here. Right-click for the menu.")
                               : "Track name\n" + displayName + "\nDouble-click to rename. Right-click for the track menu.";

    return {};
}

//==============================================================================
bool ChannelStrip::isInterestedInDragSource (const SourceDetails& details)
{
    // A strip without a drop callback refuses every drag, so it does not light up for something it
    // cannot take.
    return onDeviceDrop != nullptr && channel_strip_pointer_detail::acceptsDrag (details.description.toString());
}

void ChannelStrip::itemDragEnter (const SourceDetails&)
{
    dropHover = true;
    repaint();
}

void ChannelStrip::itemDragExit (const SourceDetails&)
{
    dropHover = false;
    repaint();
}

void ChannelStrip::itemDropped (const SourceDetails& details)
{
    dragimage::endDroppedPictures();
    // A drop ends the hover without a call to itemDragExit, so the highlight is cleared here,
    // before the callback runs.
    dropHover = false;
    repaint();

    if (onDeviceDrop != nullptr)
        onDeviceDrop (details.description.toString(), juce::ModifierKeys::currentModifiers.isAltDown());
}

//==============================================================================
void ChannelStrip::nameForSpeech()
{
    const std::pair<juce::Component*, const char*> labels[] {
        { &fader, "Volume" }, { &pan, "Pan" }, { &widthSlider, "Stereo width" }, { &powerLamp, "Power" },
        { &muteKey, "Mute" }, { &soloKey, "Solo" }, { &armKey, "Record arm" }, { &freezeKey, "Freeze" },
        { &outputButton, "Output" }, { &delayCell, "Track delay" }, { &keepLatencyButton, "Keep latency" },
        { &inputSourceButton, "Input" }, { &inputChannelButton, "Input channel" }, { &monitorInKey, "Monitor In" },
        { &monitorAutoKey, "Monitor Auto" }, { &monitorOffKey, "Monitor Off" }, { &tapButton, "Send tap, pre or post fader" } };

    for (auto& [control, label] : labels)
        dawui::speakAs (*control, label, displayName);

    // sendTargets is read at the same index as sendKnobs, so the two must stay in step. A send
    // without a target is spoken by its number counted from 1, the first being "Send to 1".
    for (int i = 0; i < sendKnobs.size(); ++i)
    {
        const auto target = sendTargets[i];
        dawui::speakAs (*sendKnobs[i], "Send to " + (target.isNotEmpty() ? target : juce::String (i + 1)), displayName);
    }
}

// The box is built on the first rename and then reused. It is added hidden, and show() in
// startRename brings it up.
InlineRename& ChannelStrip::renameField()
{
    if (renameBox == nullptr)
    {
        renameBox = std::make_unique<InlineRename>();
        // Before the controls, as the first child, so that they stay in front of it.
        addChildComponent (*renameBox, 0);
    }

    return *renameBox;
}

void ChannelStrip::startRename()
{
    if (onRename == nullptr)
        return;

    const auto nameArea = headBarLayout()[4];
    // renameText, when set, is what the user edits, even if the strip displays another name. The
    // font height below is measured on the upper-case form of that text.
    const auto text = renameText.isNotEmpty() ? renameText : displayName;
    const auto height = (float) nameFontHeight (text.toUpperCase(), nameArea.getWidth());
    // The box calls back later. The safe pointer turns null if the strip is deleted meanwhile, and
    // onRename is tested again because it may have been cleared since.
    juce::Component::SafePointer<ChannelStrip> self (this);

    renameField().show (nameArea, text, [self] (const juce::String& name)
    {
        if (self != nullptr && self->onRename != nullptr)
            self->onRename (name);
    }, height, PelPalette::text);

    repaint (headBarArea());
}

void ChannelStrip::applyIdentity()
{
    const auto colour = headColourShown();

    // Only a change of colour gets past this point. A change of hasFoldButton or hasTrackControls
    // alone does not refresh the colours set below.
    if (colour == appliedTint)
        return;

    appliedTint = colour;
    // Stored as 64 bits because an opaque ARGB value overflows a signed 32-bit integer: 0xff000000
    // is 4278190080.
    fader.getProperties().set ("tint", (juce::int64) colour.getARGB());
    pan.getProperties().set ("tint", (juce::int64) colour.getARGB());

    const auto ink = inkOnStripSlab (colour, 0.46f);
    outputButton.setColour (juce::TextButton::textColourOffId, hasFoldButton ? PelPalette::text : ink);
    outputButton.setColour (juce::TextButton::textColourOnId, ink);

    if (hasTrackControls)
    {
        muteKey.colour = colour;
        soloKey.colour = colour;
        powerLamp.colour = colour;
        updateLampBar();
    }

    repaint();
}

void ChannelStrip::setLevelHistoryShown (bool shown)
{
    levelHistoryShown = shown;
    // The strip's bounds have not changed, so JUCE would not lay it out by itself. The listener is
    // told last, once the new layout stands, and also when the value was already the same.
    resized();
    repaint();

    if (onLevelHistoryChanged != nullptr)
        onLevelHistoryChanged (shown);
}
