// The typing keys' notes: which track they play, and the rack surface's preset query the
// window installs beside them.
#include "daw/window/DawComponent.h"

#include "daw/devices/RackPresets.h"
#include "daw/devices/chainview/RackSurface.h"
#include "daw/session/DawTrackKinds.h"
#include "engine/model/AudioTrack.h"

namespace te = tracktion::engine;

void DawComponent::wireComputerKeyboard()
{
    computerKeyboard.shouldIgnoreKeys = [] { return ComputerKeyboard::typingInTextField(); };

    computerKeyboard.onNoteOn = [this] (int note, int velocity)
    {
        if (edit == nullptr)
            return;

        // A new chord or a single note picks its track again; the keys of one chord all
        // go to the track its first key went to.
        if (computerKeyboard.held.size() <= 1 || dynamic_cast<te::AudioTrack*> (keysTarget.get()) == nullptr)
        {
            keysTarget = nullptr;

            if (auto* track = trackById (focusedNode); track != nullptr && dawsession::isMidiTrack (*track))
                keysTarget = track;
        }

        if (auto* target = dynamic_cast<te::AudioTrack*> (keysTarget.get()))
        {
            target->injectLiveMidiMessage (juce::MidiMessage::noteOn (1, juce::jlimit (0, 127, note),
                                                                      (juce::uint8) juce::jlimit (1, 127, velocity)));
            // The MIDI-in lamp blinks for typed notes too.
            midiInBlink.touch();
        }
    };

    computerKeyboard.onNoteOff = [this] (int note)
    {
        if (auto* target = dynamic_cast<te::AudioTrack*> (keysTarget.get()))
            target->injectLiveMidiMessage (juce::MidiMessage::noteOff (1, juce::jlimit (0, 127, note)));
    };

    computerKeyboard.onAllReleased = [this]
    {
        if (auto* target = dynamic_cast<te::AudioTrack*> (keysTarget.get()))
            target->turnOffGuideNotes();
    };

    computerKeyboard.keysStillReach = [this]
    {
        auto* peer = getPeer();

        if (peer == nullptr)
            return true;

        if (foregroundProcess == nullptr || ! foregroundProcess())
            return false;

        if (peer->isFocused())
            return true;

        for (auto& record : editorWindows)
            if (record->window != nullptr)
                if (auto* editorPeer = record->window->getPeer(); editorPeer != nullptr && editorPeer->isFocused())
                    return true;

        return false;
    };

    computerKeyboard.onChanged = [this]
    {
        freshSnapshotOwed = true;
        repaint();
    };

    RackSurface::presetExists = [] (const juce::String& name) { return dawrack::presetFile (name).existsAsFile(); };
}
