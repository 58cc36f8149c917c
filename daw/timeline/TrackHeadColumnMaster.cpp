// The header column's master row and the rows' send knobs.
#include "daw/timeline/TrackHeadColumn.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/look/KnobBehaviour.h"
#include "daw/look/PelPalette.h"

#include "engine/plugins/VolumeAndPanPlugin.h"

namespace te = tracktion::engine;

// Any of the three pointers may be null. The callbacks read the stored members when they fire and
// not the arguments, so they follow whatever was set last. The cells are filled before they are
// shown, and the layout pass at the end decides which of them stay visible.
void TrackHeadColumn::setMasterRow (te::DeviceChainPlugin* chain, te::VolumeAndPanPlugin* volume, te::Track* track)
{
    masterChain = chain;
    masterVolume = volume;
    masterTrack = track;

    // The pan cell: as a row's, but not reported as a co-edit.
    setUpPanCell (masterPan);
    // Loading a value must not count as an edit: without dontSendNotification a callback left from
    // an earlier call could write it to the plugin.
    masterPan.setValue (volume != nullptr ? volume->getPan() : 0.0, juce::dontSendNotification);
    masterPan.setTooltip ("Pan");
    masterPan.onValueChange = [this]
    {
        if (masterVolume != nullptr)
            writePan (*masterVolume, masterPan.getValue());
    };

    // The level cell: the master chain's stem level, always reported.
    setUpGainCell (masterGain);
    masterGain.setValue (chain != nullptr ? chainLevel (*chain) : 0.0, juce::dontSendNotification);
    masterGain.setTooltip (chain != nullptr ? "Master gain, before the master's devices" : "Volume");
    masterGain.onValueChange = [this]
    {
        const auto value = masterGain.getValue();

        if (masterChain != nullptr)
        {
            masterChain->setStemGainDb ((float) value);

            // The new level is in the chain before anyone hears of it. When onRideGain is set it
            // is told of the move; otherwise the chain itself is told that the fader was moved by
            // hand.
            if (onRideGain != nullptr)
                onRideGain ("master", (float) value);
            else
                masterChain->faderMovedByHand();
        }

        // Sent even when there is no chain, with two decimals: -3.5 becomes "gain_db=-3.50".
        pushEdit ("master", "gain_db=" + juce::String (value, 2));
    };
    // The pair brackets a drag: true when it begins, false when it ends.
    masterGain.onDragStart = [this] { if (onRideHold != nullptr) onRideHold ("master", true); };
    masterGain.onDragEnd = [this] { if (onRideHold != nullptr) onRideHold ("master", false); };

    // The chooser.
    setUpChooser (masterAutoTarget);
    masterAutoTarget.onClick = [this]
    {
        if (onChooseAutoTarget != nullptr)
            onChooseAutoTarget ("master", masterAutoTarget.getScreenBounds());
    };
    // Added hidden; layoutMaster shows it in automation mode.
    addChildComponent (masterAutoTarget);

    addAndMakeVisible (masterPan);
    addAndMakeVisible (masterGain);
    nameForSpeech();
    relayout();
    repaint();
}

void TrackHeadColumn::setSendTargets (const juce::StringArray& returnIds, const juce::StringArray& returnNames)
{
    // New knobs have no bounds and are still children of the column at this point, so the relayout
    // that follows is needed to move them into their area.
    placeSendKnobs (returnIds, returnNames);
    nameForSpeech();
    relayout();
}

// Rebuilds each row's knobs in the order of returnIds but keeps those whose return is still
// wanted. Going from returns A, B to B, C reuses B, creates C and deletes A. A kept knob holds on
// to its value; sendLevelOf is asked just for new ones.
void TrackHeadColumn::placeSendKnobs (const juce::StringArray& returnIds, const juce::StringArray& returnNames)
{
    // A return beyond the end of the names list is labelled with its id.
    const auto labelOf = [&returnIds, &returnNames] (int i) { return i < returnNames.size() ? returnNames[i] : returnIds[i]; };
    const auto tipOf = [] (const juce::String& returnId, const juce::String& label)
    {
        // The literal is split before "60" because a hex escape would otherwise swallow the digits
        // after it.
        return "Send " + label + juce::String::fromUTF8 (" \xe2\x80\x94 ") + returnId
               + juce::String::fromUTF8 (" (\xe2\x88\x92" "60 dB = off)");
    };

    for (int r = 0; r < rows.size() && r < specs.size(); ++r)
    {
        auto& row = *rows[r];
        const auto rowId = specs.getReference (r).id;
        // Return rows get an empty list, so they end up with no sends.
        const auto wanted = rowId.startsWith ("return:") ? juce::StringArray() : returnIds;

        juce::OwnedArray<SendKnob> previous;
        previous.swapWith (row.sends);
        auto previousIds = row.sendIds;
        row.sendIds.clear();

        for (int i = 0; i < wanted.size(); ++i)
        {
            const auto returnId = wanted[i];
            const auto label = labelOf (i);

            if (const auto kept = previousIds.indexOf (returnId); kept >= 0)
            {
                // Ownership goes back to the row. The same index is then removed from previousIds,
                // as the two lists must stay aligned for the next search.
                auto* knob = row.sends.add (previous.removeAndReturn (kept));
                previousIds.remove (kept);

                if (knob->label != label)
                {
                    knob->label = label;
                    knob->setTooltip (tipOf (returnId, label));
                }

                row.sendIds.add (returnId);
                continue;
            }

            auto* knob = row.sends.add (new SendKnob());
            knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            knob->setScrollWheelEnabled (false);
            knob->setRange (-60.0, 0.0, 0.1);
            knob->label = label;
            knob->setLookAndFeel (&knobLook);
            // The hue comes from the return's id, as paintRow does for the label, so knob and
            // label match.
            knob->getProperties().set ("tint", (juce::int64) PelPalette::trackColour (returnId.hashCode()).getARGB());
            knob->setTooltip (tipOf (returnId, label));
            knob->textFromValueFunction = [] (double v)
            {
                // From -59.5 down the level reads as minus infinity, the same threshold that
                // paintRow uses for the text under the knob.
                return v <= -59.5 ? juce::String::fromUTF8 ("\xe2\x88\x92\xe2\x88\x9e dB") : juce::String (v, 1) + " dB";
            };
            // A double-click, or a single click with Alt held, turns the send off.
            knob->setDoubleClickReturnValue (true, -60.0, juce::ModifierKeys::altModifier);
            knob->setValue (sendLevelOf != nullptr ? sendLevelOf (rowId, returnId) : -60.0, juce::dontSendNotification);
            // The ids are captured by value because the specs may change later. The knob owns this
            // callback, so the captured pointer lives as long as it can fire.
            knob->onValueChange = [this, knob, rowId, returnId]
            {
                if (onSendLevel != nullptr)
                    onSendLevel (rowId, returnId, (float) knob->getValue());

                // The column paints the label under the knob, so a new value has to redraw column
                // pixels too. A knob at (13, 50) in an area at y 100 repaints x -3 to 55 and y 150
                // to 192. The shift is zero while the column is still the parent.
                repaint (knob->getBoundsInParent()
                             .translated (knob->getParentComponent() != nullptr && knob->getParentComponent() != this
                                              ? knob->getParentComponent()->getX()
                                              : 0,
                                          knob->getParentComponent() != nullptr && knob->getParentComponent() != this
                                              ? knob->getParentComponent()->getY()
                                              : 0)
                             .expanded (16, 0)
                             .withTrimmedBottom (-16));
            };
            row.sendIds.add (returnId);
            addAndMakeVisible (*knob);
            hw::attachKnobUX (*knob, this);
        }

        // What is left belongs to returns that are gone. These knobs let go of the shared look and
        // are deleted when the array goes out of scope.
        for (auto* knob : previous)
            knob->setLookAndFeel (nullptr);
    }
}

void TrackHeadColumn::SendKnob::mouseDown (const juce::MouseEvent& e)
{
    pressPoint = e.position;
    juce::Slider::mouseDown (e);
}

void TrackHeadColumn::SendKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isShiftDown())
    {
        juce::Slider::mouseDrag (e);
        return;
    }

    // With Shift held, the distance from the press point shrinks to a fifth, so a 50-pixel drag
    // turns the knob as far as a 10-pixel one.
    const auto slowed = pressPoint + (e.position - pressPoint) * 0.2f;
    juce::Slider::mouseDrag (e.withNewPosition (slowed));
}
