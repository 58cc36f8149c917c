/*
 * Checks which tracks and clip slots an input device instance feeds, and that this assignment
 * outlives reloads, undo, track moves and the device itself. Targets are set and armed through the
 * instance, then read back three ways: from the instance, from the edit's lookup by track and
 * lane, and from the stored trees. Those trees hold the state, so the tests expect the lookups to
 * follow when undo or a reload changes them. The last test adds a fake audio device and counts
 * playback restarts, because audio targets change the graph while MIDI targets leave it alone.
 */
#include "EngineInputSupport.h"

#include "engine/devices/WaveInputDevice.h"
#include "engine/model/EditFileOperations.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/MessageLoop.h"

namespace engine_input_test
{
    class EngineInputTargets : public InputEditTest
    {
    protected:
        /** The destination trees of the test keyboard in an edit's stored state. */
        static std::vector<juce::ValueTree> storedDestinations (const juce::ValueTree& editState, const juce::String& deviceID)
        {
            // Reads the raw trees and not an instance, so it still answers when the device has no
            // instance. A missing INPUTDEVICES child is an invalid ValueTree, which iterates over
            // nothing, so the result is then empty. The trees returned are handles to the edit's
            // own nodes, not copies.
            std::vector<juce::ValueTree> found;
            for (const auto& device : editState.getChildWithName (te::IDs::INPUTDEVICES))
                if (device.hasType (te::IDs::INPUTDEVICE) && device[te::IDs::deviceID].toString() == deviceID)
                    for (const auto& d : device)
                        if (d.hasType (te::IDs::INPUTDEVICEDESTINATION))
                            found.push_back (d);
            return found;
        }
    };

    TEST_F (EngineInputTargets, TracksAndClipSlotsAreTargetsThatSurviveAReload)
    {
        // Index 2 makes the helper grow the second track's list to three slots first.
        auto& s = slot (1, 2);
        auto& in = input();
        ASSERT_TRUE (in.setTarget (track (0).itemID, false, nullptr).wasOk());
        // The trailing 1 is the lane. It differs from the first target's lane 0, so a lane lost in
        // the file would show up after the reload.
        ASSERT_TRUE (in.setTarget (s.itemID, false, nullptr, 1).wasOk());
        // Arms just one of the two targets: arming belongs to a destination, while
        // isRecordingActive is already true when one of them is armed.
        in.setRecordingEnabled (s.itemID, true);
        in.getDestination (track (0).itemID)->state.setProperty (te::InputDeviceInstance::quorvelMonitorModeID(), 2, nullptr);

        EXPECT_EQ (in.getTargets(), (juce::Array<te::EditItemID> { track (0).itemID, s.itemID }));
        EXPECT_EQ (in.getTargetTracks(), (juce::Array<te::AudioTrack*> { &track (0), &track (1) }))
            << "a slot feeds its own track";
        EXPECT_FALSE (in.isRecordingEnabled (track (0).itemID));
        EXPECT_TRUE (in.isRecordingEnabled (s.itemID));
        EXPECT_TRUE (in.isRecordingActive());

        // Stored as the edit's own trees, with the target's id.
        auto stored = storedDestinations (edit->state, keys->getDeviceID());
        // Has to stop the test on a mismatch, as the next lines index both elements.
        ASSERT_EQ (stored.size(), 2u);
        EXPECT_EQ (te::EditItemID::fromProperty (stored[0], te::IDs::targetID), track (0).itemID);
        EXPECT_EQ (te::EditItemID::fromProperty (stored[1], te::IDs::targetID), s.itemID);

        ASSERT_TRUE (editFile.getParentDirectory().createDirectory());
        ASSERT_TRUE (te::EditFileOperations (*edit).save (false, true, false));
        auto reloaded = te::loadEditFromFile (*engine, editFile);
        ASSERT_NE (reloaded, nullptr);

        // Both edits are open on the same engine, so the same keyboard has an instance in each.
        // Item ids are stored in the file, which is why the old slot's id finds the new slot.
        auto& again = inputOf (*reloaded);
        auto* t0 = te::getAudioTracks (*reloaded)[0];
        auto* slotAgain = te::findClipSlotForID (*reloaded, s.itemID);
        ASSERT_NE (slotAgain, nullptr);
        EXPECT_EQ (again.getTargets(), (juce::Array<te::EditItemID> { t0->itemID, slotAgain->itemID }));
        EXPECT_TRUE (again.isRecordingEnabled (slotAgain->itemID));
        EXPECT_FALSE (again.isRecordingEnabled (t0->itemID));
        EXPECT_EQ (again.getDestination (t0->itemID)->quorvelMonitorMode.get(), 2);
        EXPECT_EQ (reloaded->getEditInputDevices().getInputInstance (*t0, 0), &again);
        EXPECT_EQ (reloaded->getEditInputDevices().getInputInstance (*te::getAudioTracks (*reloaded)[1], 0), nullptr)
            << "the slot's lane is 1, and it is not the track";
    }

    TEST_F (EngineInputTargets, LookingAtTheInputsIsNotAChange)
    {
        // Clears whatever the fixture's setup marked as changed, so that the flag below answers
        // for the lookup alone.
        edit->resetChangedStatus();
        EXPECT_FALSE (input().getDestinations().size() > 0);
        EXPECT_FALSE (edit->hasChangedSinceSaved());
        // Creating an instance must not attach its state to the edit. The INPUTDEVICES tree is
        // still absent here, although the instance has just been asked for its destinations.
        EXPECT_FALSE (edit->state.getChildWithName (te::IDs::INPUTDEVICES).isValid());

        ASSERT_TRUE (input().setTarget (track (0).itemID, false, nullptr).wasOk());
        EXPECT_TRUE (edit->hasChangedSinceSaved());
    }

    TEST_F (EngineInputTargets, OnlyAudioTracksAndSlotsOfTheEditAreAccepted)
    {
        // Two different refusals: the folder is a real track of the edit but of the wrong kind,
        // while the unknown id belongs to nothing in it.
        auto folder = edit->insertNewFolderTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, false);
        auto unknown = te::EditItemID::fromRawID (987654);
        ASSERT_EQ (edit->findTrackForID (unknown), nullptr);

        EXPECT_FALSE (input().setTarget (folder->itemID, false, nullptr).wasOk());
        EXPECT_FALSE (input().setTarget (unknown, false, nullptr).wasOk());
        EXPECT_FALSE (input().removeTarget (track (0).itemID, nullptr).wasOk()) << "not a target yet";
        EXPECT_TRUE (input().getTargets().isEmpty());

        // A second call keeps the one destination and moves it to the new lane.
        ASSERT_TRUE (input().setTarget (track (0).itemID, false, nullptr, 0).wasOk());
        ASSERT_TRUE (input().setTarget (track (0).itemID, false, nullptr, 3).wasOk());
        // Lane 0 then lane 3 on the same track gives one destination with index 3, so the lookup
        // answers on lane 3 and returns null on lane 0.
        EXPECT_EQ (input().getDestinations().size(), 1);
        EXPECT_EQ (input().getDestination (track (0).itemID)->targetIndex.get(), 3);
        EXPECT_EQ (edit->getEditInputDevices().getInputInstance (track (0), 3), &input());
        EXPECT_EQ (edit->getEditInputDevices().getInputInstance (track (0), 0), nullptr);
    }

    TEST_F (EngineInputTargets, MovingToATrackLeavesEveryOtherTarget)
    {
        // The slot lies in the first track, so that track is fed twice: directly and through its
        // slot. It has no devices left at the end only if both targets went.
        auto& s = slot (0, 0);
        ASSERT_TRUE (input().setTarget (track (0).itemID, false, nullptr).wasOk());
        ASSERT_TRUE (input().setTarget (s.itemID, false, nullptr).wasOk());

        // True as the second argument makes this a move that drops the other targets; with false
        // they are kept.
        ASSERT_TRUE (input().setTarget (track (1).itemID, true, nullptr).wasOk());
        EXPECT_EQ (input().getTargets(), (juce::Array<te::EditItemID> { track (1).itemID }));
        EXPECT_EQ (edit->getEditInputDevices().getDevicesForTargetTrack (track (1)),
                   (juce::Array<te::InputDeviceInstance*> { &input() }));
        EXPECT_TRUE (edit->getEditInputDevices().getDevicesForTargetTrack (track (0)).isEmpty());
    }

    TEST_F (EngineInputTargets, SettingATargetIsUndoable)
    {
        auto& um = edit->getUndoManager();
        um.beginNewTransaction();
        ASSERT_TRUE (input().setTarget (track (0).itemID, false, &um).wasOk());
        input().setRecordingEnabled (track (0).itemID, true);
        // Splits the history here, so the first undo takes back the move alone and the second one
        // the first target.
        um.beginNewTransaction();
        ASSERT_TRUE (input().setTarget (track (1).itemID, true, &um).wasOk());
        EXPECT_EQ (input().getTargets(), (juce::Array<te::EditItemID> { track (1).itemID }));

        edit->undo();
        EXPECT_EQ (input().getTargets(), (juce::Array<te::EditItemID> { track (0).itemID }))
            << "the move is undone as one step";
        // Arming is stored on the destination, so bringing back the removed tree brings it back
        // too.
        EXPECT_TRUE (input().isRecordingEnabled (track (0).itemID)) << "with its arming";

        edit->undo();
        EXPECT_TRUE (input().getTargets().isEmpty());
        // The lookup by track has to notice changes made by the undo manager, not just those made
        // through setTarget.
        EXPECT_EQ (edit->getEditInputDevices().getInputInstance (track (0), 0), nullptr);

        edit->redo();
        EXPECT_EQ (input().getTargets(), (juce::Array<te::EditItemID> { track (0).itemID }));
        EXPECT_EQ (edit->getEditInputDevices().getInputInstance (track (0), 0), &input());

        um.beginNewTransaction();
        ASSERT_TRUE (input().removeTarget (track (0).itemID, &um).wasOk());
        EXPECT_TRUE (input().getTargets().isEmpty());
        edit->undo();
        EXPECT_EQ (input().getTargets(), (juce::Array<te::EditItemID> { track (0).itemID }));
    }

    TEST_F (EngineInputTargets, DeletingATrackDropsItsTargetsAndUndoBringsThemBack)
    {
        auto& s = slot (1, 0);
        ASSERT_TRUE (input().setTarget (track (0).itemID, false, nullptr).wasOk());
        ASSERT_TRUE (input().setTarget (track (1).itemID, false, nullptr).wasOk());
        ASSERT_TRUE (input().setTarget (s.itemID, false, nullptr).wasOk());
        // Copied as values before the deletion, because s refers to a slot of the track that is
        // about to go.
        const auto goneTrack = track (1).itemID, goneSlot = s.itemID;
        // With the mode on, a target track plays through without being armed, so getLivePlayTracks
        // can show the track leaving and returning.
        keys->setMonitorMode (te::InputDevice::MonitorMode::on);
        ASSERT_TRUE (input().getLivePlayTracks().contains (&track (1)));

        edit->getUndoManager().beginNewTransaction();
        edit->deleteTrack (&track (1));
        // One deletion removes two targets: the track's own and that of the slot inside it.
        EXPECT_EQ (input().getTargets(), (juce::Array<te::EditItemID> { track (0).itemID }));
        EXPECT_EQ (input().getLivePlayTracks(), (juce::Array<te::AudioTrack*> { &track (0) }));

        edit->undo();
        EXPECT_EQ (input().getTargets(), (juce::Array<te::EditItemID> { track (0).itemID, goneTrack, goneSlot }));
        // Three targets but two tracks, since the slot and its track count once.
        EXPECT_EQ (input().getLivePlayTracks().size(), 2) << "the restored track plays through again";
    }

    TEST_F (EngineInputTargets, MovingATrackIntoAFolderKeepsItsTargets)
    {
        auto folder = edit->insertNewFolderTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true);
        ASSERT_TRUE (input().setTarget (track (0).itemID, false, nullptr).wasOk());
        // Keeps hold of the track itself, as the move changes its place among the tracks and an
        // index might then name another.
        te::Track::Ptr moved (&track (0));

        edit->moveTrack (moved, te::TrackInsertPoint (folder->itemID, {}));
        // Without this a move that did nothing would pass the checks below.
        ASSERT_EQ (moved->state.getParent(), folder->state);
        EXPECT_EQ (input().getTargets(), (juce::Array<te::EditItemID> { moved->itemID }));
        keys->setMonitorMode (te::InputDevice::MonitorMode::on);
        EXPECT_TRUE (input().isLivePlayEnabled (*moved));
    }

    TEST_F (EngineInputTargets, InstancesFollowTheDevicesAndKeepTheirTargetsForTheirReturn)
    {
        auto& dm = engine->getDeviceManager();
        auto& inputs = edit->getEditInputDevices();
        const int before = inputs.getAllInputs().size();

        auto* pads = &dm.createVirtualMidiDevice ("input test pads");
        auto* padsInput = inputs.getInstanceForDevice (*pads);
        ASSERT_NE (padsInput, nullptr);
        EXPECT_EQ (inputs.getAllInputs().size(), before + 1);
        EXPECT_EQ (inputs.getAllInputs().getLast(), padsInput) << "in the engine's device order";
        ASSERT_TRUE (padsInput->setTarget (track (1).itemID, false, nullptr).wasOk());
        padsInput->setRecordingEnabled (track (1).itemID, true);

        // The instance goes with its device, so the lookup by track returns null, yet the
        // destination tree stays in the edit.
        dm.deleteVirtualMidiDevice (*pads);
        EXPECT_EQ (inputs.getAllInputs().size(), before);
        EXPECT_EQ (inputs.getInputInstance (track (1), 0), nullptr);
        EXPECT_EQ (storedDestinations (edit->state, pads->getDeviceID()).size(), 1u)
            << "the edit keeps what the device did";

        // Created again under the same name. No target is set and nothing is armed from here on,
        // so both can come only from the kept tree.
        auto* back = &dm.createVirtualMidiDevice ("input test pads");
        auto* backInput = inputs.getInstanceForDevice (*back);
        ASSERT_NE (backInput, nullptr);
        EXPECT_EQ (inputs.getInputInstance (track (1), 0), backInput);
        EXPECT_TRUE (backInput->isRecordingEnabled (track (1).itemID));
    }

    //==============================================================================
    class EngineInputWave : public InputEditTest {};

    TEST_F (EngineInputWave, AudioInputsRebuildTheGraphWhenTheirTargetsChangeMidiInputsDoNot)
    {
        auto& dm = engine->getDeviceManager();
        dm.initialise (2, 2);
        qtest::FakeAudioDeviceOptions o;
        o.numInputChannels = 2;
        ASSERT_NE (qtest::openFakeAudioDevice (dm.deviceManager, o), nullptr);
        // The list of wave inputs is filled while messages run, so the loop is pumped for up to
        // two seconds. The assertion after it decides the outcome, and getWaveInDevice (0) relies
        // on it.
        qtest::pumpUntil ([&] { return dm.getNumWaveInDevices() > 0; }, 2000);
        ASSERT_GT (dm.getNumWaveInDevices(), 0);

        auto* wave = edit->getEditInputDevices().getInstanceForDevice (*dm.getWaveInDevice (0));
        ASSERT_NE (wave, nullptr);
        EXPECT_FALSE (wave->isMidi());
        auto all = edit->getEditInputDevices().getAllInputs();
        EXPECT_LT (all.indexOf (wave), all.indexOf (&input())) << "audio inputs come first";

        // At least one restart is asked for, since a single change may cause several; for the MIDI
        // input the count must be exactly zero.
        EXPECT_GE (restartsAfter ([&] { wave->setTarget (track (0).itemID, false, nullptr); }), 1);
        EXPECT_GE (restartsAfter ([&] { wave->setRecordingEnabled (track (0).itemID, true); }), 1);
        EXPECT_EQ (restartsAfter ([&] { input().setTarget (track (0).itemID, false, nullptr); }), 0);
        EXPECT_EQ (restartsAfter ([&] { input().setRecordingEnabled (track (0).itemID, true); }), 0);

        // The same play-through rule, for the graph to read as it is built; the MIDI input
        // playing into the track brings no audio channels.
        keys->setMonitorMode (te::InputDevice::MonitorMode::on);
        dm.getWaveInDevice (0)->setMonitorMode (te::InputDevice::MonitorMode::automatic);
        // Automatic mode follows the arming: the wave input is still armed from the restart check
        // above, so it is heard, and disarming it below silences it.
        EXPECT_TRUE (wave->isLivePlayEnabled (track (0)));
        EXPECT_EQ (edit->getEditInputDevices().getLiveInputChannels (track (0)), dm.getWaveInDevice (0)->getChannels());
        wave->setRecordingEnabled (track (0).itemID, false);
        EXPECT_FALSE (wave->isLivePlayEnabled (track (0)));
        // The keyboard still plays into this track with its mode on, so an empty list shows that
        // MIDI inputs add no channels.
        EXPECT_TRUE (edit->getEditInputDevices().getLiveInputChannels (track (0)).empty());
        EXPECT_EQ (wave->getRecordingNotes (track (0).itemID), nullptr) << "audio inputs queue no MIDI";
        EXPECT_TRUE (wave->getLivePlayTracks().isEmpty()) << "no MIDI thread routing for audio";
    }
}
