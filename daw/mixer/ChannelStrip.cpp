// The channel strip's construction, its setters and the level it shows.
#include "daw/mixer/ChannelStrip.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/look/KnobBehaviour.h"
#include "daw/look/PelPalette.h"
#include "daw/look/SpokenNames.h"
#include "daw/mixer/LevelMeter.h"
#include "daw/window/KeyMappings.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace te = tracktion::engine;

namespace channel_strip_detail
{
    // This text is shared: the constructor puts it on the channel button, and setIoInput compares
    // the button's tip with it before switching between the audio and MIDI wording.
    const juce::String ioChannelTip = juce::String::fromUTF8 (
        "Input channel \xe2\x80\x94 which channel of that source. \"Configure\xe2\x80\xa6\" splits a stereo pair into two mono "
        "inputs, or joins two back into one; a track routed to a channel you re-pair reads as No Input afterwards, "
        "because the channel it named no longer exists.");

    const juce::String midiChannelTip = juce::String::fromUTF8 (
        "MIDI channel \xe2\x80\x94 which channel of that device this track hears. The filter belongs to the DEVICE: every "
        "track listening to the same keyboard shares it, so changing it here changes it for all of them. It is not an "
        "undo step.");

    /** The pixels of drag that move the fader over its whole range (66 dB): a quarter dB a pixel. */
    constexpr int faderDragPixels = 264;
    /** The pixels of drag that move the pan from hard left to hard right: half a step a pixel. */
    constexpr int panDragPixels = 200;

    // The child is added but stays hidden until something makes it visible.
    void hideAndAdd (ChannelStrip& strip, juce::Component& c)
    {
        strip.addChildComponent (c);
    }

    void wellButton (juce::TextButton& b, bool dropdown)
    {
        b.getProperties().set ("well", true);

        if (dropdown)
            b.getProperties().set ("dropdown", true);

        b.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        b.setColour (juce::TextButton::textColourOffId, PelPalette::textDim);
        b.setMouseClickGrabsKeyboardFocus (false);
    }

    void monitorKey (RibbonButton& key, const juce::String& tip)
    {
        key.glass = true;
        key.glyphSize = 10.0f;
        key.colour = juce::Colour (0xff53dac2);
        key.setTooltip (tip);
    }
}

// Controls get their range and first value before attachControls runs, and the live refresh starts
// last. The code here checks track, volume and chainPlugin for null: the lamp then reads on, mute
// and solo off, pan centre and width 100%.
ChannelStrip::ChannelStrip (te::AudioTrack* t, const juce::String& k, const juce::String& name, te::VolumeAndPanPlugin* volume,
                            bool trackControls, juce::Colour colour, te::DeviceChainPlugin* chainPlugin)
    : track (t), trackRef (t), volumePlugin (volume), key (k), displayName (name), hasTrackControls (trackControls), headColour (colour),
      chain (chainPlugin), hasChainPlugin (chainPlugin != nullptr)
{
    using namespace channel_strip_detail;

    for (auto& look : mixKnobLooks)
        look.bipolar = true;

    // 2. The controls in order (the rename box comes with the first rename).
    // 3. The fader.
    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setRange (-60.0, 6.0, 0.1);
    fader.setScrollWheelEnabled (false);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setTextValueSuffix (" dB");
    fader.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    fader.setLookAndFeel (&faderLook);
    // dontSendNotification matters for each first value set here: showing the edit's state must
    // not count as a move that writes it back.
    fader.setValue (faderSource(), juce::dontSendNotification);
    fader.setTooltip (levelTip());
    // A drag moves the fader from where it is by a quarter dB a pixel (Shift: a twentieth),
    // whatever the fader's height; a click does not jump it to the pointer.
    fader.setSliderSnapsToMousePosition (false);
    // The drag distance applies to this linear style only because snapping to the pointer is off.
    // The 66 dB of range over 264 pixels gives 0.25 dB a pixel.
    fader.setMouseDragSensitivity (channel_strip_detail::faderDragPixels);
    addAndMakeVisible (fader);
    hw::attachKnobUX (fader, nullptr);

    // 4. The pan knob.
    pan.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    pan.setRange (-1.0, 1.0, 0.01);
    pan.setScrollWheelEnabled (false);
    pan.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    pan.setLookAndFeel (&faderLook);
    pan.setValue (volumePlugin != nullptr ? (double) volumePlugin->getPan() : 0.0, juce::dontSendNotification);
    pan.setDoubleClickReturnValue (true, 0.0);
    pan.setSliderSnapsToMousePosition (false);
    pan.setMouseDragSensitivity (channel_strip_detail::panDragPixels);
    // The colour goes in as 64 bits because an opaque ARGB value, 0xff000000 and up, does not fit
    // a signed 32-bit int.
    pan.getProperties().set ("tint", (juce::int64) headColour.getARGB());
    pan.textFromValueFunction = [] (double v) { return panText (v); };
    pan.valueFromTextFunction = [] (const juce::String& s) { return parsePan (s); };
    addAndMakeVisible (pan);
    hw::attachKnobUX (pan, nullptr);

    // 5. The width ribbon.
    widthSlider.setSliderStyle (juce::Slider::LinearBar);
    widthSlider.setSliderSnapsToMousePosition (false);
    widthSlider.setScrollWheelEnabled (false);
    widthSlider.setRange (0.0, 2.0, 0.01);
    widthSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    widthSlider.setDoubleClickReturnValue (true, 1.0);
    widthSlider.getProperties().set ("fieldLabel", "W");
    widthSlider.setTooltip (juce::String::fromUTF8 ("Stereo width \xe2\x80\x94 double-click: 100%"));

    // The width is read from the device chain. A strip without a live one shows 1.0, which is 100%
    // and also the double-click value.
    if (auto* c = liveChain())
        widthSlider.setValue (c->getStemWidth(), juce::dontSendNotification);
    else
        widthSlider.setValue (1.0, juce::dontSendNotification);

    widthSlider.textFromValueFunction = [] (double v) { return widthText (v); };
    widthSlider.valueFromTextFunction = [] (const juce::String& s) { return parseWidth (s); };
    addChildComponent (widthSlider);

    // 6. The track keys, or the master's inert ones.
    const bool isMaster = key == "master";

    if (hasTrackControls)
    {
        powerLamp.setClickingTogglesState (true);
        powerLamp.glyphSize = 13.0f;
        powerLamp.plate = true;
        // A strip without a track shows its lamp lit. Passing false here, and for mute and solo
        // below, asks for the track's own state, leaving out what other tracks impose on it.
        powerLamp.setToggleState (track == nullptr || track->isProcessing (false), juce::dontSendNotification);
        powerLamp.setTooltip ("Track on / off");

        muteKey.setClickingTogglesState (true);
        muteKey.setToggleState (track != nullptr && track->isMuted (false), juce::dontSendNotification);
        muteKey.setTooltip ("Mute");
        soloKey.setClickingTogglesState (true);
        soloKey.setToggleState (track != nullptr && track->isSolo (false), juce::dontSendNotification);
        soloKey.setTooltip ("Solo");
        freezeKey.setClickingTogglesState (true);
        freezeKey.colour = juce::Colour (0xff53dac2);
        freezeKey.setTooltip (juce::String::fromUTF8 ("Freeze \xe2\x80\x94 commit this track's chain to free CPU"));
        // Unlike mute, solo and freeze, the arm key is not told here to toggle on a click, so a
        // click alone does not change its lit state.
        armKey.colour = juce::Colour (0xffe5493c);
        armKey.setTooltip ("Arm for recording");

        for (auto* k : { &muteKey, &soloKey, &freezeKey, &armKey })
            k->glass = true;

        outputButton.setMouseClickGrabsKeyboardFocus (false);
        outputButton.getProperties().set ("well", true);
        outputButton.getProperties().set ("dropdown", true);
        outputButton.setColour (juce::TextButton::textColourOffId, PelPalette::textDim);
        outputButton.setTooltip ("Output routing");

        addAndMakeVisible (powerLamp);
        addAndMakeVisible (muteKey);
        addAndMakeVisible (soloKey);
        addAndMakeVisible (freezeKey);
        addChildComponent (armKey);
        addChildComponent (outputButton);
    }
    else if (isMaster)
    {
        // The master's keys are disabled as well as hidden, so they stay inert even if a layout
        // shows them.
        for (auto* k : { &muteKey, &soloKey, &armKey, &freezeKey })
        {
            k->setEnabled (false);
            addChildComponent (*k);
        }

        // The literal is split before the 2 because a hex escape takes every hex digit that
        // follows: "\xb72" would be read as one character. The minus signs before "60" further
        // down are split for the same reason.
        outputButton.setButtonText (juce::String::fromUTF8 ("OUT 1\xc2\xb7" "2"));
        outputButton.setMouseClickGrabsKeyboardFocus (false);
        outputButton.getProperties().set ("well", true);
        outputButton.setEnabled (false);
        addChildComponent (outputButton);
    }

    // 7. The input rows.
    wellButton (inputSourceButton, true);
    inputSourceButton.setTooltip (juce::String::fromUTF8 (
        "Input source \xe2\x80\x94 where this track LISTENS. Pick a hardware input (or a MIDI device on a MIDI track); "
        "\"No Input\" leaves it playing only what is already on it. Choosing an input does not ARM the track \xe2\x80\x94 "
        "the record key does."));
    wellButton (inputChannelButton, true);
    inputChannelButton.setTooltip (ioChannelTip);
    monitorKey (monitorInKey, juce::String::fromUTF8 ("Monitor IN \xe2\x80\x94 you always hear the input on this track, armed or not."));
    monitorKey (monitorAutoKey, juce::String::fromUTF8 ("Monitor AUTO \xe2\x80\x94 you hear the input only while the track is armed. The usual choice."));
    monitorKey (monitorOffKey, juce::String::fromUTF8 (
        "Monitor OFF \xe2\x80\x94 you never hear the input on this track, even while it is armed and recording. Use it when "
        "you are monitoring through your interface instead."));

    // The list type is spelled out because the buttons are of two classes, and a plain braced list
    // of their pointers would not deduce a common type.
    for (auto* c : std::initializer_list<juce::Component*> { &inputSourceButton, &inputChannelButton, &monitorInKey, &monitorAutoKey, &monitorOffKey })
        hideAndAdd (*this, *c);

    // 8. The track delay and keep latency.
    delayCell.caption = "TRACK DELAY";
    delayCell.setRange (-200.0, 200.0, 0.01);
    delayCell.setDoubleClickReturnValue (true, 0.0);
    delayCell.valueFontSize = 11.0f;
    delayCell.dragSensitivity = 0.5;
    // The tolerance is half of the 0.01 ms step, so 0.00 counts as neutral and 0.01 or -0.01 does
    // not, even with rounding error in the stored value.
    delayCell.isNeutral = [] (double v) { return std::abs (v) < 0.005; };
    // The delay texts capture the strip, unlike the static pan and width ones, because their unit
    // follows a preference read by member functions.
    delayCell.textFromValueFunction = [this] (double v) { return delayText (v); };
    delayCell.valueFromTextFunction = [this] (const juce::String& s) { return parseDelay (s); };
    delayCell.setTooltip (juce::String::fromUTF8 (
        "Track Delay\nDelays or PRE-delays this channel, to line it up with the rest \xe2\x80\x94 a player who rushes, a mic "
        "that sits back, an outboard box. Drag to set (") + dawui::modifierText (juce::ModifierKeys::shiftModifier)
        + juce::String::fromUTF8 (" fine), double-click for 0, right-click to switch ms / samples. A NEGATIVE delay is "
                                  "played early by delaying every other channel."));
    addChildComponent (delayCell);

    keepLatencyButton.getProperties().set ("well", true);
    keepLatencyButton.getProperties().set ("caps", true);
    keepLatencyButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    keepLatencyButton.setMouseClickGrabsKeyboardFocus (false);
    keepLatencyButton.setTooltip (juce::String::fromUTF8 (
        "Keep Latency\nLit: this channel keeps its full plug-in latency while it is record-armed. Unlit: the plug-ins on it "
        "that ADD latency are bypassed while armed, so you monitor yourself in time \xe2\x80\x94 everything comes back when "
        "you disarm."));
    addChildComponent (keepLatencyButton);

    // 9. The sends.
    sendView.setViewedComponent (&sendContent);
    addAndMakeVisible (sendView);

    attachControls();

    // 10. Chips, identity, speech, the live refresh.
    refreshChainChips (true);
    applyIdentity();
    nameForSpeech();
    // This comes last so that a tick of the shared timer finds every control set up.
    startLiveRefresh();
}

ChannelStrip::~ChannelStrip()
{
    // The strip leaves the shared timer first, so no tick can reach it while its controls are
    // being taken down.
    stopLiveRefresh();

    // removeLast deletes the knob. The knobs draw with sendLook and sit in sendContent, so they go
    // while both still exist.
    while (! sendKnobs.isEmpty())
        sendKnobs.removeLast();

    // The look is a member of the strip as well. Dropping the pointers here means neither slider
    // refers to it during member destruction, whatever the order of declaration.
    fader.setLookAndFeel (nullptr);
    pan.setLookAndFeel (nullptr);
}

te::DeviceChainPlugin* ChannelStrip::liveChain() const
{
    // The weak reference gives null once the plug-in is deleted, and the cast gives null for null.
    // Ask again at each use and check the result; a pointer kept from an earlier call can outlive
    // the plug-in.
    return dynamic_cast<te::DeviceChainPlugin*> (chain.get());
}

bool ChannelStrip::faderIsTrackGain() const
{
    // The answer follows the live chain, so it can change during the strip's life, whereas
    // hasChainPlugin only records how the strip was built.
    return liveChain() != nullptr;
}

juce::String ChannelStrip::levelStageTitle() const
{
    return faderIsTrackGain() ? "Track gain" : "Volume";
}

juce::String ChannelStrip::levelStageText() const
{
    // One control for either stage: with a device chain it is the chain's gain, ahead of the
    // devices; without one it is the level after them.
    return faderIsTrackGain() ? juce::String::fromUTF8 ("The gain before this channel's devices, \xe2\x88\x92" "60 to +6 dB: "
                                                        "a compressor or limiter after it hears the change, so the channel's "
                                                        "output can move by less.")
                              : juce::String::fromUTF8 ("This channel's level after its devices, \xe2\x88\x92" "60 to +6 dB.");
}

juce::String ChannelStrip::levelTip() const
{
    return levelStageTitle() + "\n" + levelStageText()
         + " Shift-drag for fine moves, double-click or right-click to type a value, "
         + dawui::modifierText (juce::ModifierKeys::altModifier)
         + "+double-click for unity. While automation is armed, moves record as rides.";
}

double ChannelStrip::faderSource() const
{
    if (auto* c = liveChain())
    {
        float played = 0.0f;

        // The lane is read at the transport's current position and wins over the stored gain. With
        // a stem gain of -3 dB and a lane playing -8 dB there, the fader shows -8; when the call
        // returns false, it shows -3.
        if (c->playedLaneValue ("gain.gain_db", c->edit.getTransport().getPosition().inSeconds(), played))
            return played;

        return c->getStemGainDb();
    }

    if (volumePlugin != nullptr)
        return volumePlugin->getVolumeDb();

    return 0.0;
}

// This is called on a strip that is already built: it replaces the fader's tip and value from the
// constructor and hides the pan, which remains a child.
void ChannelStrip::setVcaControls (std::function<float()> getter, std::function<void (float)> setter)
{
    isVca = true;
    vcaGain = std::move (getter);
    onVcaGain = std::move (setter);
    faderLook.vca = true;
    fader.setRange (-60.0, 6.0, 0.1);
    fader.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    fader.setTooltip ("VCA fader\nTrims every member of this group together without moving their own faders. Double-click to type "
                      "a value, " + dawui::modifierText (juce::ModifierKeys::altModifier) + "+double-click for unity.");
    // An empty getter shows 0 dB. The value is set silently, so turning the strip into a VCA does
    // not send a gain to the group.
    fader.setValue (vcaGain != nullptr ? (double) vcaGain() : 0.0, juce::dontSendNotification);
    pan.setVisible (false);
}

void ChannelStrip::setIoInput (bool midi)
{
    ioIsMidi = midi;
    // This records that the input kind has been set at least once, since ioIsMidi being false
    // cannot tell audio from not yet known.
    ioKnown = true;
    const auto& tip = midi ? channel_strip_detail::midiChannelTip : channel_strip_detail::ioChannelTip;

    // The tip is set only when the wording really changes, so repeated calls with the same kind
    // leave the button alone.
    if (inputChannelButton.getTooltip() != tip)
        inputChannelButton.setTooltip (tip);
}

// A label "A" for the target "Reverb" starts the tip with "Send A", then names Reverb. The held
// line depends on heldSends at the time of the call, so the tip must be built again when that list
// changes.
juce::String ChannelStrip::sendTip (const juce::String& target, const juce::String& label) const
{
    auto tip = "Send " + label + juce::String::fromUTF8 (" \xe2\x80\x94 ") + target
             + juce::String::fromUTF8 (" (\xe2\x88\x92" "60 dB = off)");

    // A held send says why it no longer follows its lane.
    if (heldSends.contains (target))
        tip << "\nHeld by hand: the send's automation is overridden and the level set here holds. "
               "Re-Enable Automation gives the lane back.";

    return tip;
}

// Knobs are matched by target name, so reordering keeps them. Going from A, B, C to C, A, D takes
// C and A out of the old list, makes a knob for D, and deletes B, the one left over.
void ChannelStrip::setSendTargets (const juce::StringArray& targets, const juce::StringArray& labels)
{
    // The same sends again change nothing; a send that stays keeps its knob.
    if (targets == sendTargets && labels == sendLabels && sendKnobs.size() == targets.size())
        return;

    // The swap moves ownership of the old knobs to this local array and leaves sendKnobs empty,
    // ready to be filled in the new order.
    juce::OwnedArray<FineSlider> previous;
    previous.swapWith (sendKnobs);
    // This copy has to be taken before sendTargets is overwritten, because the old names are the
    // only way to find which knob served which target.
    auto previousTargets = sendTargets;
    sendTargets = targets;
    sendLabels = labels;

    for (int i = 0; i < targets.size(); ++i)
    {
        const auto target = targets[i];
        const auto label = i < labels.size() ? labels[i] : target;

        if (const auto kept = previousTargets.indexOf (target); kept >= 0)
        {
            // removeAndReturn hands the knob over without deleting it. The name is removed at the
            // same index on the next line, because the two lists must stay in step for later
            // lookups. A target listed twice therefore takes a second old knob, if there is one,
            // or gets a new one.
            auto* knob = previous.removeAndReturn (kept);
            previousTargets.remove (kept);

            if (const auto tip = sendTip (target, label); knob->getTooltip() != tip)
                knob->setTooltip (tip);

            // A kept knob goes back with its value, handler and colour untouched; sendLevelOf is
            // not asked again for it.
            sendKnobs.add (knob);
            continue;
        }

        auto* knob = new FineSlider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob->setScrollWheelEnabled (false);
        // The range must come before the skew, which is worked out from it: -12 dB lies 48 of 60
        // dB up, a proportion of 0.8, and log 0.5 / log 0.8 gives a skew of about 3.1.
        knob->setRange (-60.0, 0.0, 0.1);
        // The knob's travel follows the ear: half its turn is -12 dB, so the levels a send is
        // set to have most of the travel (a tenth of a dB a pixel around -6 dB).
        knob->setSkewFactorFromMidPoint (-12.0);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob->setLookAndFeel (&sendLook);
        // The colour comes from a hash of the target's name, so the same target gets the same tint
        // when its knob is made again, wherever it stands in the list.
        knob->getProperties().set ("tint", (juce::int64) PelPalette::trackColour (target.hashCode()).getARGB());
        knob->setTooltip (sendTip (target, label));
        knob->textFromValueFunction = [] (double v) { return sendText (v); };
        knob->setDoubleClickReturnValue (true, -60.0);
        // Without a getter the knob starts at -60 dB, the value that means off.
        knob->setValue (sendLevelOf != nullptr ? (double) sendLevelOf (target) : -60.0, juce::dontSendNotification);
        // The target is captured by value because it is local to the loop. The raw knob pointer is
        // fine to hold, as the handler is stored in that same knob and dies with it. onTouched is
        // called before the level goes out.
        knob->onValueChange = [this, knob, target]
        {
            if (onTouched != nullptr)
                onTouched();

            if (onSendLevel != nullptr)
                onSendLevel (target, (float) knob->getValue());
        };
        // Adding the knob to the panel does not pass ownership; sendKnobs takes that two lines
        // below.
        sendContent.addAndMakeVisible (knob);
        hw::attachKnobUX (*knob, nullptr);
        sendKnobs.add (knob);
    }

    // What is left belongs to targets no longer listed. Deleting a knob also takes it out of
    // sendContent.
    while (! previous.isEmpty())
        previous.removeLast();

    nameForSpeech();
    // New knobs have no bounds and kept ones may have changed places, so the strip is laid out
    // again.
    resized();
    repaint();
}

void ChannelStrip::setReturnControls (const juce::String& id, bool preFader)
{
    isReturn = true;
    returnId = id;
    returnPreFader = preFader;

    // The lower end moves from the constructor's -200 to 0, so neither a drag nor typed text can
    // give a return a negative delay.
    delayCell.setRange (0.0, 200.0, 0.01);
    delayCell.setTooltip (juce::String::fromUTF8 (
        "Track Delay\nDelays this return, to line its tail up with the rest. Drag to set (")
        + dawui::modifierText (juce::ModifierKeys::shiftModifier)
        + " fine), double-click for 0, right-click to switch ms / samples. A return cannot be PRE-delayed: it is fed by "
          "sends, so there is nothing to play early.");

    tapButton.setTooltip ("Send tap: Pre (dry, pre-fader) / Post (post-fader)");
    tapButton.getProperties().set ("well", true);
    tapButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    tapButton.setMouseClickGrabsKeyboardFocus (false);

    // This changes only the key's text and colour. The caller keeps returnPreFader in step.
    auto show = [this] (bool pre)
    {
        tapButton.setButtonText (pre ? "PRE" : "POST");
        tapButton.setColour (juce::TextButton::textColourOffId, pre ? PelPalette::accent : PelPalette::textDim);
    };

    show (preFader);
    // The old state is read before any callback can change it. Without returnIsPreFader the strip
    // flips its own flag and text: from PRE, the key turns to POST and onReturnTap receives false.
    // With it, flag and text are left alone until reflectReturnTap runs.
    tapButton.onClick = [this, show]
    {
        const bool old = returnPreFader;

        if (returnIsPreFader == nullptr)
        {
            returnPreFader = ! old;
            show (returnPreFader);
        }

        if (onReturnTap != nullptr)
            onReturnTap (! old);

        reflectReturnTap();
    };

    addAndMakeVisible (tapButton);
    resized();
}

// Only the look changes here: the lamp is set without notification, so its toggle does not act as
// a click on the power key.
void ChannelStrip::setDisplayActive (bool active)
{
    if (active == displayActive)
        return;

    displayActive = active;

    if (hasTrackControls)
        powerLamp.setToggleState (active, juce::dontSendNotification);

    applyIdentity();

    if (hasTrackControls)
        updateLampBar();

    // The dimming multiplies baseAlpha instead of replacing it: a base of 1.0 goes dark at 0.55, a
    // base of 0.8 at 0.44.
    const float alpha = baseAlpha * (active ? 1.0f : 0.55f);
    setAlpha (alpha);

    // The lamp keeps its own copy of the strip's alpha and is repainted only when that copy
    // changes.
    if (powerLamp.stripAlpha != alpha)
    {
        powerLamp.stripAlpha = alpha;
        powerLamp.repaint();
    }

    repaint();
}

// The match is exact and case-sensitive: "comp" is found, "Comp" is not. A new device type that
// reduces gain has to be added to this list to count as one.
bool ChannelStrip::isGrType (const juce::String& type)
{
    return juce::StringArray { "comp", "limiter", "dynamic_eq", "mb_comp", "deess", "gate", "duck" }.contains (type);
}
