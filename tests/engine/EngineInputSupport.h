#pragma once

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/inputs/EditInputDevices.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "tests/support/EditFixture.h"

#include <stdexcept>

namespace engine_input_test
{
    namespace te = tracktion::engine;

    /** An edit of two audio tracks and a virtual MIDI keyboard the test plays into. */
    class InputEditTest : public qtest::EditTest
    {
    protected:
        void SetUp() override
        {
            qtest::EditTest::SetUp();
            keys = &engine->getDeviceManager().createVirtualMidiDevice ("input test keys");
            keys->setMonitorMode (te::InputDevice::MonitorMode::automatic);
        }

        te::InputDeviceInstance& input() { return inputOf (*edit); }

        te::InputDeviceInstance& inputOf (te::Edit& e)
        {
            auto* i = e.getEditInputDevices().getInstanceForDevice (*keys);
            if (i == nullptr)
                throw std::runtime_error ("the edit has no instance of the test keyboard");
            return *i;
        }

        /** A destination tree for a track, appended as a file might hold it (several per
            track are possible that way), with a stored mode unless it is void. */
        juce::ValueTree addDestination (te::AudioTrack& t, const juce::var& storedMode, bool armed)
        {
            juce::ValueTree d (te::IDs::INPUTDEVICEDESTINATION);
            t.itemID.setProperty (d, te::IDs::targetID, nullptr);
            d.setProperty (te::IDs::armed, armed, nullptr);
            if (! storedMode.isVoid())
                d.setProperty (te::InputDeviceInstance::quorvelMonitorModeID(), storedMode, nullptr);
            input().state.appendChild (d, nullptr);
            return d;
        }

        te::ClipSlot& slot (int trackIndex, int slotIndex)
        {
            auto& list = track (trackIndex).getClipSlotList();
            list.ensureNumberOfSlots (slotIndex + 1);
            return *list.getSlot (slotIndex);
        }

        /** Plays a note into the keyboard and answers how many messages each track got. */
        std::pair<int, int> playNote (int note, int velocity = 100)
        {
            const int before0 = track (0).getNumQueuedLiveMidiMessages();
            const int before1 = track (1).getNumQueuedLiveMidiMessages();
            keys->handleIncomingMidiMessage (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity));
            return { track (0).getNumQueuedLiveMidiMessages() - before0,
                     track (1).getNumQueuedLiveMidiMessages() - before1 };
        }

        /** How many times a change made the edit rebuild its playback. */
        int restartsAfter (const std::function<void()>& change)
        {
            const int before = edit->getNumPlaybackRestarts();
            change();
            return edit->getNumPlaybackRestarts() - before;
        }

        te::MidiInputDevice* keys = nullptr;
    };
}
