/*
 * Translates both ways between a control unit's MIDI and the engine. Incoming notes, controllers
 * and pitch wheel messages are split up by acceptMidiMessage and reach the manager as key, strip,
 * fader or V-pot events, with the modifier keys and the V-pot and cursor modes deciding what a
 * control means. State from the engine arrives through the move, update and set methods and leaves
 * as MIDI, but just where it differs from the record of what the device was last sent. That record
 * has to be reset when the device may show something else, or needed messages are held back.
 */
#include "MackieMCU.h"
#include "ExternalController.h"
#include "ExternalControllerManager.h"
#include "../AutomatableParameter.h"
#include "../Edit.h"
#include "../Plugin.h"
#include "../PluginList.h"
#include "../SelectionManager.h"
#include "../Track.h"

namespace tracktion::engine
{

MackieMCU::MackieMCU (ExternalController& c, SurfaceKind k) : ControlSurface (c), kind (k)
{
    // Zero is a real fader position and ring value, so the zero-filled arrays would hold back a
    // first message carrying it. No outgoing value equals -1.
    faderSent.fill (-1);
    ringSent.fill (-1);
    lightSent.fill (-1);
}

MackieMCU::~MackieMCU() = default;

//==============================================================================
void MackieMCU::acceptMidiMessage (const juce::MidiMessage& m)
{
    // A note-on with velocity 0 counts as a release here: isNoteOnOrOff accepts it and isNoteOn
    // answers false for it.
    if (m.isNoteOnOrOff())
        handleNote (m.getNoteNumber(), m.isNoteOn());
    else if (m.isController())
        handleControlChange (m.getControllerNumber(), m.getControllerValue());
    else if (m.isPitchWheel())
        handleFader (m.getChannel(), m.getPitchWheelValue());
}

void MackieMCU::handleNote (int note, bool pressed)
{
    using namespace mackie;

    // The modifiers need their releases as well as their presses, so they are taken before the
    // test below that drops releases.
    if (note == shift)   { shiftHeld = pressed;   return; }
    if (note == option)  { optionHeld = pressed;  return; }
    if (note == control) { controlHeld = pressed; return; }

    if (note >= faderTouchFirst && note <= masterFaderTouch)
    {
        // While a flag is set, sendFader drops moves for that fader. Letting go sends nothing by
        // itself; the fader follows at the next move it is given.
        touched[(size_t) (note - faderTouchFirst)] = pressed;
        return;
    }

    // The wind keys act for as long as they are held, so their releases must also get past the
    // press-only test below.
    if (note == rewind || note == fastForward)
        return handleTransport (note, pressed);

    // From here on the notes are presses, and one that belongs to a strip has been dealt with by
    // handleStripKey.
    if (! pressed || handleStripKey (note, pressed))
        return;

    // This has to come before the function key range, because the plug-in keys are function keys
    // too. A function key without an entry in pluginKeys still becomes a user action.
    if (isParameterMode())
        for (const auto& k : pluginKeys)
            if (k.note == note)
                return userPressedKey (k.key, k.value);

    // User actions count from 1: the first function key reports 1.0, the third 3.0.
    if (note >= functionFirst && note < functionFirst + numFunctionKeys)
        return userPressedKey (SurfaceKey::userAction, (float) (note - functionFirst + 1));

    if (note >= cursorUp && note <= cursorRight)
        return handleCursor (note);

    switch (note)
    {
        case assignSend:
            // The index steps just when Send is already the mode, wrapping from 7 to 0. Coming
            // from another mode, the send used last is kept.
            if (vPotMode == VPotMode::send)
                sendIndex = (sendIndex + 1) % maxSends;

            setVPotMode (VPotMode::send);
            break;

        case assignPan:     setVPotMode (VPotMode::pan); break;
        case assignPlugin:  setVPotMode (VPotMode::plugin); break;
        case assignEQ:      setVPotMode (VPotMode::eq); break;

        case bankLeft:
        case bankRight:
            if (isParameterMode())
            {
                // In these modes the bank keys turn parameter pages and leave the fader bank
                // alone. Page 0 is the lowest, so bank left there stays put.
                parameterPage = juce::jmax (0, parameterPage + (note == bankRight ? 1 : -1));
                showParameters();
                break;
            }

            // The step covers the strips of all enabled units, so a main unit and its extenders
            // move on together without showing a channel twice.
            getManager().changeFaderBank ((note == bankRight ? 1 : -1) * getManager().getFaderBankStep());
            break;
        case channelLeft:   getManager().changeFaderBank (-1); break;
        case channelRight:  getManager().changeFaderBank (1); break;

        case smpteBeats:        userPressedKey (SurfaceKey::beatsSecondsMode); break;
        case automationRead:    userPressedKey (SurfaceKey::automationReading); break;
        case automationWrite:   userPressedKey (SurfaceKey::automationWriting); break;
        case save:              userPressedKey (shiftHeld ? SurfaceKey::saveAs : SurfaceKey::save); break;
        case undo:              userPressedKey (shiftHeld ? SurfaceKey::redo : SurfaceKey::undo); break;
        case cancel:            userPressedKey (shiftHeld ? SurfaceKey::abortRestart : SurfaceKey::abort); break;
        case marker:            userPressedKey (SurfaceKey::createMarker); break;
        case cycle:             userPressedKey (SurfaceKey::loop); break;
        case drop:              userPressedKey (SurfaceKey::punch); break;
        case replace:           userPressedKey (SurfaceKey::snap); break;
        case click:             userPressedKey (SurfaceKey::click); break;
        case solo:              userPressedKey (shiftHeld ? SurfaceKey::clearAllMute : SurfaceKey::clearAllSolo); break;
        case stop:              userPressedKey (SurfaceKey::stop); break;
        case play:              userPressedKey (SurfaceKey::play); break;
        case record:            userPressedKey (SurfaceKey::record); break;
        case scrub:             userPressedKey (SurfaceKey::scroll); break;

        case zoom:
            // Zoom and nudge share one variable, so entering one leaves the other, and pressing
            // the active key again returns to normal. Both lights are updated for that reason.
            cursorMode = cursorMode == CursorMode::zoom ? CursorMode::normal : CursorMode::zoom;
            setCursorModeLights();
            break;

        case nudge:
            cursorMode = cursorMode == CursorMode::nudge ? CursorMode::normal : CursorMode::nudge;
            setCursorModeLights();
            break;

        default:
            break;
    }
}

bool MackieMCU::handleStripKey (int note, bool pressed)
{
    using namespace mackie;

    // The strip keys form one unbroken range of groups, from record arm up to the key before
    // assignTrack.
    if (note < recArmFirst || note >= assignTrack)
        return false;

    // This split relies on each group starting at a multiple of numStrips. With eight strips, note
    // 18 gives strip 2 and group 16.
    const int strip = note % numStrips;
    const int channel = channelForStrip (strip);
    const int group = note - strip;
    auto& manager = getManager();

    if (! pressed)
        return true;

    if (group == recArmFirst)
        manager.userPressedRecEnable (channel, optionHeld);
    else if (group == soloFirst)
        optionHeld ? manager.userPressedSoloIsolate (channel) : manager.userPressedSolo (channel);
    else if (group == muteFirst)
        manager.userPressedMute (channel, optionHeld);
    else if (group == selectFirst)
        manager.userSelectedChannel (channel);
    else if (group == vPotPushFirst)
    {
        // The push follows the V-pot mode: a parameter press in Plug-in and EQ mode, a pan reset
        // in Pan mode, a press of the current send in Send mode. A strip without a parameter
        // ignores it.
        if (isParameterMode())
        {
            if (auto* p = parameterOnStrip (strip))
                manager.userPressedParameter (*p);
        }
        else if (vPotMode == VPotMode::pan)
            manager.userMovedPanPot (channel, 0.0f, false);
        else
            manager.userPressedAux (channel, sendIndex);
    }

    return true;
}

// The tests run in order of priority: zoom mode, nudge mode, option, control, then plain
// scrolling. With both option and control held, cursor left goes to the previous marker. Outside
// zoom mode the up and down keys scroll tracks whatever else is held.
void MackieMCU::handleCursor (int note)
{
    using namespace mackie;
    const bool vertical = note == cursorUp || note == cursorDown;
    const bool forward = note == cursorDown || note == cursorRight;

    if (cursorMode == CursorMode::zoom)
    {
        // In zoom mode, shift gives all four cursor keys the same meaning.
        if (shiftHeld)
            return userPressedKey (SurfaceKey::zoomToSelection);

        // The note is tested instead of forward, because up zooms in here although forward counts
        // down as the positive direction.
        if (vertical)
            return userPressedKey (note == cursorUp ? SurfaceKey::zoomTracksIn : SurfaceKey::zoomTracksOut);

        return userPressedKey (forward ? SurfaceKey::zoomIn : SurfaceKey::zoomOut);
    }

    if (! vertical && cursorMode == CursorMode::nudge)
        return userPressedKey (forward ? SurfaceKey::nudgeRight : SurfaceKey::nudgeLeft);

    if (! vertical && optionHeld)
        return userPressedKey (forward ? SurfaceKey::nextMarker : SurfaceKey::previousMarker);

    if (! vertical && controlHeld)
        return userPressedKey (forward ? SurfaceKey::markOut : SurfaceKey::markIn);

    if (vertical)
        return userPressedKey (forward ? SurfaceKey::scrollTracksDown : SurfaceKey::scrollTracksUp);

    userPressedKey (forward ? SurfaceKey::scrollTracksRight : SurfaceKey::scrollTracksLeft);
}

void MackieMCU::handleTransport (int note, bool pressed)
{
    if (isExtender())
        return;

    const bool isRewind = note == mackie::rewind;
    // Each wind key has its own flag for how its press was taken. The release is judged by that
    // flag and not by shift, which may have been let go or pressed in between; otherwise a wind
    // could start without its matching stop.
    auto& jumps = isRewind ? rewindIsHome : fastForwardIsEnd;

    if (pressed && shiftHeld)
    {
        // Shift turns the wind keys into jumps; their release then means nothing.
        jumps = true;
        return userPressedKey (isRewind ? SurfaceKey::home : SurfaceKey::end);
    }

    if (! pressed && jumps)
    {
        jumps = false;
        return;
    }

    // The value tells the two halves of a wind apart: 1 on press, 0 on release.
    userPressedKey (isRewind ? SurfaceKey::rewind : SurfaceKey::fastForward, pressed ? 1.0f : 0.0f);
}

void MackieMCU::handleControlChange (int cc, int value)
{
    using namespace mackie;
    const int ticks = relativeTicks (value);

    if (cc >= vPotFirstCC && cc < vPotFirstCC + numStrips)
    {
        const int channel = channelForStrip (cc - vPotFirstCC);

        if (isParameterMode())
        {
            if (auto* p = parameterOnStrip (cc - vPotFirstCC))
            {
                // A parameter takes an absolute value, so the ticks are added to the current one
                // and the sum is kept within 0 to 1. Three ticks up from 0.5 give 0.53; one tick
                // up from 0.995 gives 1.0.
                getManager().userMovedParameter (*p, juce::jlimit (0.0f, 1.0f, p->getCurrentNormalisedValue()
                                                                                  + (float) ticks * parameterStepPerTick));
                // The value is read back from the parameter for display, so the ring shows what it
                // really became, even if the host handled the move itself.
                showParameters();
            }
        }
        else if (vPotMode == VPotMode::pan)
            getManager().userMovedPanPot (channel, (float) ticks * panStepPerTick, true);
        else
            getManager().userMovedAux (channel, sendIndex, (float) ticks * auxStepPerTick);
    }
    else if (cc == jogWheelCC && ! isExtender())
    {
        userPressedKey (SurfaceKey::jogWheel, (float) ticks);
    }
}

void MackieMCU::handleFader (int channel1Based, int value)
{
    // The device's integer becomes a position where maxFaderValue is 1.0; sendFader does the
    // reverse with rounding.
    const float position = (float) value / (float) mackie::maxFaderValue;

    if (channel1Based == mackie::masterFaderChannel)
    {
        if (isExtender())
            return;

        faderSent[mackie::numStrips] = value;   // the fader is already there
        return getManager().userMovedMasterFader (position, false);
    }

    // Strips use pitch wheel channels counted from 1. Channels that belong to neither a strip nor
    // the master are ignored.
    const int strip = channel1Based - 1;

    if (strip < 0 || strip >= mackie::numStrips)
        return;

    // Recorded before the manager is told, so that if the same position comes back through
    // moveFader, sendFader finds nothing to send. A different position from the engine still goes
    // out once the fader is not touched.
    faderSent[(size_t) strip] = value;
    getManager().userMovedFader (channelForStrip (strip), position, false);
}

//==============================================================================
void MackieMCU::initialiseDevice (bool connecting)
{
    // Blanking must come before the records are reset, since they tell which lights are on.
    if (! connecting)
    {
        for (int i = 0; i < mackie::numStrips; ++i)
            clearStrip (i);

        if (hasMasterFader())
            moveMasterFader (0.0f);

        // This reaches the lights outside the strips, such as transport and mode keys. Those
        // recorded as off or unknown are skipped.
        for (int note = 0; note < (int) lightSent.size(); ++note)
            if (lightSent[(size_t) note] > 0)
                sendLight (note, false);
    }

    // With everything unknown, the next state given to each control is sent whatever it is.
    faderSent.fill (-1);
    ringSent.fill (-1);
    lightSent.fill (-1);
    nameSent.fill ({});
    // A release missed while the device was away would otherwise leave its fader blocked.
    touched.fill (false);

    if (connecting)
    {
        // The V-pot and cursor modes live in this class and outlast a reconnection, so their
        // lights are restored from here.
        setAssignmentLights();
        setCursorModeLights();
    }
}

void MackieMCU::moveFader (int strip, float position)
{
    if (strip >= 0 && strip < mackie::numStrips)
        sendFader (strip + 1, position);
}

void MackieMCU::moveMasterFader (float position)
{
    if (hasMasterFader())
        sendFader (mackie::masterFaderChannel, position);
}

void MackieMCU::movePanPot (int strip, float pan)
{
    // The rings are shared between the modes, so a pan change must not draw over a parameter's
    // value.
    if (strip < 0 || strip >= mackie::numStrips || vPotMode != VPotMode::pan)
        return;

    // Eleven LEDs: left-most for full left, the sixth for the centre.
    const float normalised = (juce::jlimit (-1.0f, 1.0f, pan) + 1.0f) * 0.5f;
    // Pan -1 gives position 1, 0 gives 6, 0.4 gives 8 and 1 gives 11. The mode bits are then added
    // to the position.
    const int value = mackie::ringModeDot | (1 + juce::roundToInt (normalised * (mackie::ringPositions - 1)));

    sendRing (strip, value);
}

void MackieMCU::sendRing (int strip, int value)
{
    // The strip is not checked here; callers pass one within range.
    if (ringSent[(size_t) strip] == value)
        return;

    ringSent[(size_t) strip] = value;
    sendMidi (juce::MidiMessage::controllerEvent (1, mackie::vPotRingFirstCC + strip, value));
}

void MackieMCU::updateStripStates (int strip, bool muted, bool soloed, bool armed)
{
    if (strip < 0 || strip >= mackie::numStrips)
        return;

    sendLight (mackie::recArmFirst + strip, armed);
    sendLight (mackie::soloFirst + strip, soloed);
    sendLight (mackie::muteFirst + strip, muted);
}

void MackieMCU::setStripName (int strip, const juce::String& name)
{
    // In Plug-in and EQ mode the display shows the parameters.
    if (isParameterMode())
        return showParameters();

    writeStripText (strip, name);
}

void MackieMCU::writeStripText (int strip, const juce::String& name)
{
    if (strip < 0 || strip >= mackie::numStrips)
        return;

    // Six characters and a space, so neighbouring names do not run together.
    juce::String text;

    // Characters outside printable ASCII become question marks, because sendText sends one byte
    // per character and SysEx data bytes must stay below 0x80. "Bass Guitar" becomes "Bass G" and
    // a space, "Café" becomes "Caf?" and three spaces.
    for (auto c : name.substring (0, mackie::lcdCharsPerStrip - 1))
        text += (c >= 0x20 && c < 0x7f) ? c : (juce::juce_wchar) '?';

    text = text.paddedRight (' ', mackie::lcdCharsPerStrip);

    if (nameSent[(size_t) strip] == text)
        return;

    nameSent[(size_t) strip] = text;
    // The offset counts characters from the start of the display: strip 3 begins at 21.
    sendText (strip * mackie::lcdCharsPerStrip, text);
}

void MackieMCU::setStripSelected (int strip, bool selected)
{
    if (strip >= 0 && strip < mackie::numStrips)
        sendLight (mackie::selectFirst + strip, selected);
}

void MackieMCU::clearStrip (int strip)
{
    if (strip < 0 || strip >= mackie::numStrips)
        return;

    moveFader (strip, 0.0f);
    updateStripStates (strip, false, false, false);
    setStripSelected (strip, false);
    setStripName (strip, {});

    // Sent directly instead of through movePanPot, where a pan of 0 would light the centre LED and
    // modes other than Pan would ignore the call.
    if (ringSent[(size_t) strip] != 0)
    {
        ringSent[(size_t) strip] = 0;
        sendMidi (juce::MidiMessage::controllerEvent (1, mackie::vPotRingFirstCC + strip, 0));
    }
}

void MackieMCU::setKeyLight (SurfaceKey key, bool lit)
{
    // Each light sits on the key that handleNote maps to the same function, so snap lights replace
    // and punch lights drop. The two mappings must be changed together. Keys without a light are
    // ignored.
    switch (key)
    {
        case SurfaceKey::automationReading: sendLight (mackie::automationRead, lit); break;
        case SurfaceKey::automationWriting: sendLight (mackie::automationWrite, lit); break;
        case SurfaceKey::snap:              sendLight (mackie::replace, lit); break;
        case SurfaceKey::scroll:            sendLight (mackie::scrub, lit); break;
        case SurfaceKey::loop:              sendLight (mackie::cycle, lit); break;
        case SurfaceKey::click:             sendLight (mackie::click, lit); break;
        case SurfaceKey::punch:             sendLight (mackie::drop, lit); break;
        default: break;
    }
}

void MackieMCU::playStateChanged (bool playing)
{
    if (! isExtender())
        sendLight (mackie::play, playing);
}

void MackieMCU::recordStateChanged (bool recording)
{
    if (! isExtender())
        sendLight (mackie::record, recording);
}

void MackieMCU::setAssignmentLights()
{
    if (isExtender())
        return;

    sendLight (mackie::assignPan, vPotMode == VPotMode::pan);
    sendLight (mackie::assignSend, vPotMode == VPotMode::send);
    sendLight (mackie::assignPlugin, vPotMode == VPotMode::plugin);
    sendLight (mackie::assignEQ, vPotMode == VPotMode::eq);
}

void MackieMCU::setVPotMode (VPotMode mode)
{
    // A page belongs to the plug-in shown in the old mode. Choosing the same mode again keeps the
    // page.
    if (mode != vPotMode)
        parameterPage = 0;

    // The mode must be set before the calls below, which read it to choose lights and contents.
    vPotMode = mode;
    setAssignmentLights();
    // The modes share rings and display, so both are forgotten and the redraw below sends them in
    // full.
    ringSent.fill (-1);
    nameSent.fill ({});

    if (isParameterMode())
        showParameters();
    else
        controller.refresh();
}

// The plug-in is looked up afresh on each call, so it follows the selection and no pointer is kept
// to a plug-in that may be deleted.
Plugin* MackieMCU::getParameterPlugin() const
{
    if (! isParameterMode())
        return nullptr;

    auto* edit = controller.getEdit();

    if (edit == nullptr)
        return nullptr;

    auto* selection = getManager().getSelectionManager();
    Track* track = nullptr;

    if (selection != nullptr)
        for (auto* item : selection->getSelectedObjects())
        {
            // In Plug-in mode a selected plug-in wins over a selected track, wherever it stands in
            // the selection, and is taken even without parameters. Objects of another edit are
            // passed over, as the selection may hold some.
            if (auto* plugin = dynamic_cast<Plugin*> (item); plugin != nullptr && &plugin->edit == edit)
                if (vPotMode == VPotMode::plugin)
                    return plugin;

            // With several tracks selected, the first one counts.
            if (auto* t = dynamic_cast<Track*> (item); t != nullptr && track == nullptr && &t->edit == edit)
                track = t;
        }

    // Without a selected track, the one on this unit's first strip is used, so the plug-in then
    // changes with the fader bank.
    if (track == nullptr)
        track = getManager().getChannelTrack (channelForStrip (0));

    if (track == nullptr)
        return nullptr;

    for (auto* plugin : track->pluginList)
    {
        const bool fits = vPotMode == VPotMode::eq ? plugin->getName().containsIgnoreCase ("EQ")
                                                   : plugin->getNumAutomatableParameters() > 0;

        if (fits)
            return plugin;
    }

    return nullptr;
}

AutomatableParameter* MackieMCU::parameterOnStrip (int strip) const
{
    auto* plugin = getParameterPlugin();
    // Parameters run on across pages: strip 3 on page 2 is parameter 19.
    const int index = parameterPage * mackie::numStrips + strip;

    // On a last page that is partly filled, the strips past the final parameter get null and are
    // shown blank.
    if (plugin == nullptr || strip < 0 || strip >= mackie::numStrips || index >= plugin->getNumAutomatableParameters())
        return nullptr;

    // The raw pointer holds no reference, so callers use it at once and do not store it.
    return plugin->getAutomatableParameter (index).get();
}

void MackieMCU::showParameters()
{
    // All strips are redrawn on each call; the records in writeStripText and sendRing keep this
    // cheap by sending just what changed.
    for (int strip = 0; strip < mackie::numStrips; ++strip)
    {
        auto* p = parameterOnStrip (strip);
        writeStripText (strip, p != nullptr ? p->getParameterName() : juce::String());

        // The ring fills from the left with the value.
        const int value = p == nullptr ? 0
                                       : (mackie::ringModeWrap | (1 + juce::roundToInt (p->getCurrentNormalisedValue() * (mackie::ringPositions - 1))));
        // A value of 0.0 gives position 1, 0.5 gives 6 and 1.0 gives 11, while a strip without a
        // parameter sends plain 0. An existing parameter at its minimum therefore differs from an
        // empty strip.
        sendRing (strip, value);
    }
}

void MackieMCU::setCursorModeLights()
{
    if (isExtender())
        return;

    sendLight (mackie::zoom, cursorMode == CursorMode::zoom);
    sendLight (mackie::nudge, cursorMode == CursorMode::nudge);
}

//==============================================================================
void MackieMCU::sendLight (int note, bool lit)
{
    // Both states go out as note-on messages, told apart by velocity.
    const int velocity = lit ? mackie::velocityOn : mackie::velocityOff;

    // The note is used as an index unchecked and must lie within 0 to 127.
    if (lightSent[(size_t) note] == velocity)
        return;

    lightSent[(size_t) note] = velocity;
    sendMidi (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity));
}

void MackieMCU::sendFader (int channel1Based, float position)
{
    // The master shares these arrays with the strips, so its channel must map to index numStrips,
    // the slot handleFader writes.
    const auto index = (size_t) (channel1Based - 1);
    const int value = juce::roundToInt (juce::jlimit (0.0f, 1.0f, position) * (float) mackie::maxFaderValue);

    // A fader under a finger is not moved by the motor.
    if (touched[index] || faderSent[index] == value)
        return;

    // Recorded just when the value is really sent. A move dropped during a touch leaves the record
    // alone, so the same position can still go out after release.
    faderSent[index] = value;
    sendMidi (juce::MidiMessage::pitchWheel (channel1Based, value));
}

void MackieMCU::sendText (int offset, const juce::String& text)
{
    // The order is fixed: manufacturer bytes, device id, command, offset, then the characters.
    // createSysExMessage adds the start and end bytes itself.
    juce::MemoryBlock data;
    data.append (mackie::sysexManufacturer, sizeof (mackie::sysexManufacturer));
    const juce::uint8 header[] = { getDeviceId(), mackie::lcdCommand, (juce::uint8) offset };
    data.append (header, sizeof (header));

    for (auto c : text)
    {
        const auto byte = (juce::uint8) c;
        data.append (&byte, 1);
    }

    sendMidi (juce::MidiMessage::createSysExMessage (data.getData(), (int) data.getSize()));
}

juce::uint8 MackieMCU::getDeviceId() const noexcept
{
    return isExtender() ? mackie::deviceExtender : mackie::deviceMCU;
}

} // namespace tracktion::engine
