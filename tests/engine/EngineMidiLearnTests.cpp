// MIDI learn and mapped controllers in the engine: control changes played into a virtual MIDI
// input teach the learn its mapping or move the mapped parameters, handed to the message
// thread in batches without the input's thread ever waiting for it.
#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/model/MidiLearnRouter.h"
#include "engine/model/MidiLearnState.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/EditFixture.h"
#include "tests/support/MessageLoop.h"

#include <thread>

namespace
{
    namespace te = tracktion::engine;

    // Fixture with one virtual MIDI input and the volume and pan plugins of the first two tracks
    // as targets. The pointers are borrowed from the engine and the edit, so they hold only
    // between SetUp and TearDown.
    class EngineMidiLearn : public qtest::EditTest
    {
    protected:
        te::MidiInputDevice* input = nullptr;
        te::VolumeAndPanPlugin* vox = nullptr;
        te::VolumeAndPanPlugin* bass = nullptr;

        // Counts only the added changes, so a test can tell that a learn made exactly one
        // assignment whatever other changes are announced.
        struct Heard : te::MidiLearnState::Listener
        {
            int added = 0;
            void midiLearnAssignmentChanged (te::MidiLearnState::ChangeType t) override
            {
                added += t == te::MidiLearnState::ChangeType::added ? 1 : 0;
            }
        } heard;

        void SetUp() override
        {
            EditTest::SetUp();
            input = &engine->getDeviceManager().createVirtualMidiDevice ("QIn 1");
            vox = track (0).getVolumePlugin();
            bass = track (1).getVolumePlugin();
            learnState().addListener (&heard);
        }

        void TearDown() override
        {
            // The listener is a member of the fixture, so it is taken off while the engine can
            // still be reached, before the base class tears down.
            learnState().removeListener (&heard);
            EditTest::TearDown();
        }

        te::MidiLearnState& learnState()           { return engine->getMidiLearnState(); }
        te::MidiLearnRouter& router()              { return engine->getMidiLearnRouter(); }
        te::ParameterControlMappings& mappings()   { return edit->getParameterControlMappings(); }

        // Enters at the input device on the calling thread, so the device's enabled switch,
        // channel filter and forced channel all apply. Channels count from 1.
        void cc (int channel, int number, int value)
        {
            input->handleIncomingMidiMessage (juce::MidiMessage::controllerEvent (channel, number, value));
        }

        /** Lets the posted hand-over run. */
        void settle()
        {
            // Read before pumping: the hand-over runs on the message thread, so movements sent
            // just before this call are not in the count yet. A timeout after 2000 ms is not
            // reported here; the caller's expectations have to show it.
            const auto before = router().getNumMovementsHandled();
            qtest::pumpUntil ([&] { return router().getNumMovementsHandled() > before; }, 2000);
            qtest::pumpFor (5);
        }

        void learn (te::AutomatableParameter& p)
        {
            // Learning must be on before the set, as a set made while it is off does not pick a
            // target. Setting the parameter to its own value leaves it where it was; only the
            // notification matters.
            learnState().setActive (true);
            p.setParameter (p.getCurrentBaseValue(), juce::sendNotification);
        }
    };
}

TEST_F (EngineMidiLearn, TheFirstControllerToMoveIsMappedToThePendingParameter)
{
    learn (*vox->panParam);
    EXPECT_EQ (mappings().getPendingLearnParameter(), vox->panParam.get());

    // 64 is slightly off centre: applied to the pan it would give 2 × 64 / 127 - 1 = 0.008, so the
    // check for exactly 0 below can tell whether the movement was applied.
    cc (2, 20, 64);
    settle();

    ASSERT_EQ (mappings().getNumMappings(), 1);
    // A controller's ID is 65536 plus its number.
    EXPECT_EQ (mappings().getMapping (0).controllerID, 65536 + 20);
    EXPECT_EQ (mappings().getMapping (0).channel, 2);
    EXPECT_EQ (mappings().getMapping (0).parameter.get(), vox->panParam.get());
    EXPECT_EQ (heard.added, 1);
    EXPECT_FALSE (learnState().isActive()) << "an assignment ends learning";
    EXPECT_EQ (mappings().getPendingLearnParameter(), nullptr);
    EXPECT_FLOAT_EQ (vox->getPan(), 0.0f) << "the movement that taught the learn moved nothing";

    // Mapped: the controller moves the pan on its own channel only.
    cc (2, 20, 127);
    settle();
    EXPECT_FLOAT_EQ (vox->getPan(), 1.0f);
    // Had the channel been ignored, the value 0 would have thrown the pan to -1.
    cc (3, 20, 0);
    settle();
    EXPECT_FLOAT_EQ (vox->getPan(), 1.0f);
    cc (2, 20, 0);
    settle();
    EXPECT_FLOAT_EQ (vox->getPan(), -1.0f);
}

TEST_F (EngineMidiLearn, OnlyAParameterSetWithNotificationWhileLearningBecomesTheTarget)
{
    vox->panParam->setParameter (0.5f, juce::sendNotification);
    EXPECT_EQ (mappings().getPendingLearnParameter(), nullptr) << "learning is off";

    learn (*vox->panParam);
    bass->volParam->setParameter (0.3f, juce::dontSendNotification);
    EXPECT_EQ (mappings().getPendingLearnParameter(), vox->panParam.get()) << "a silent set does not count";

    learn (*bass->panParam);
    EXPECT_EQ (mappings().getPendingLearnParameter(), bass->panParam.get()) << "the last touched wins";

    cc (1, 7, 10);
    settle();
    ASSERT_EQ (mappings().getNumMappings(), 1);
    EXPECT_EQ (mappings().getMapping (0).parameter.get(), bass->panParam.get());
}

TEST_F (EngineMidiLearn, WhileLearningOtherControlsMoveNothingAndTheFirstOfABatchIsLearned)
{
    mappings().addMapping (65536 + 1, 1, *bass->panParam);
    learn (*vox->panParam);

    // Three controllers move before the message thread runs: the first one is learned,
    // the mapped one moves its parameter once learning has ended.
    cc (1, 30, 5);
    cc (1, 1, 127);
    cc (1, 30, 6);
    settle();

    ASSERT_EQ (mappings().getNumMappings(), 2);
    // Index 0 is the mapping added by hand, and the learned one is appended after it. The second
    // movement of controller 30 adds no further mapping.
    EXPECT_EQ (mappings().getMapping (1).controllerID, 65536 + 30);
    EXPECT_EQ (mappings().getMapping (1).parameter.get(), vox->panParam.get());
    EXPECT_FLOAT_EQ (bass->getPan(), 1.0f);

    // Learning with nothing pending: controls are the learn's and move nothing.
    learnState().setActive (true);
    cc (1, 1, 0);
    settle();
    EXPECT_FLOAT_EQ (bass->getPan(), 1.0f);
    // Only the learned mapping was announced; the one added directly with addMapping was not.
    EXPECT_EQ (heard.added, 1);
    learnState().setActive (false);
}

TEST_F (EngineMidiLearn, ASwitchedOffOrFilteredInputMovesNothing)
{
    mappings().addMapping (65536 + 20, 2, *vox->panParam);

    input->setEnabled (false);
    cc (2, 20, 127);
    // A fixed wait, because settle would sit out its whole timeout for a movement that is never
    // counted.
    qtest::pumpFor (30);
    EXPECT_FLOAT_EQ (vox->getPan(), 0.0f);

    input->setEnabled (true);
    input->setChannelAllowed (2, false);
    cc (2, 20, 127);
    qtest::pumpFor (30);
    EXPECT_FLOAT_EQ (vox->getPan(), 0.0f);
    EXPECT_EQ (router().getNumMovementsHandled(), 0);

    // A forced channel maps by the channel it forces.
    input->setChannelAllowed (2, true);
    input->setChannelToUse (2);
    cc (9, 20, 127);
    settle();
    EXPECT_FLOAT_EQ (vox->getPan(), 1.0f);
}

TEST_F (EngineMidiLearn, ABurstFromTheInputThreadIsHandedOverWithoutWaitingAndTheLastValueArrives)
{
    mappings().addMapping (65536 + 20, 2, *vox->panParam);
    mappings().addMapping (65536 + 21, 2, *bass->panParam);
    const int batchesBefore = router().getNumBatches();
    constexpr int burst = 5000;

    // The message thread is held here (joining) while the input's thread sends.
    std::thread sender ([this]
    {
        // 7 shares no factor with 128, so the values run through all of 0 to 127 and neighbours
        // always differ. The last one is 4999 × 7 % 128 = 49, distinct from the 100 sent at the
        // end.
        for (int i = 0; i < burst; ++i)
            cc (2, 20, (i * 7) % 128);

        // Sent between two movements of controller 20, so folding has to work per controller and
        // not just on neighbouring messages.
        cc (2, 21, 0);
        cc (2, 20, 100);
    });
    sender.join();

    EXPECT_EQ (router().getNumBatches(), batchesBefore) << "nothing ran on the message thread meanwhile";

    ASSERT_TRUE (qtest::pumpUntil ([&] { return router().getNumBatches() > batchesBefore; }, 10000));
    qtest::pumpFor (20);
    EXPECT_NEAR (vox->panParam->getCurrentNormalisedValue(), 100.0f / 127.0f, 1e-5f);
    EXPECT_FLOAT_EQ (bass->getPan(), -1.0f);
    EXPECT_LE (router().getNumBatches() - batchesBefore, 2) << "one posted call per batch, not one per message";
    // An absolute count: 5002 messages on two controllers leave two movements, provided nothing
    // was handled earlier in the test.
    EXPECT_EQ (router().getNumMovementsHandled(), 2) << "each controller's movements were folded into its last";
}

TEST_F (EngineMidiLearn, TheLiveMappingsFollowTheRowsThroughUndo)
{
    auto& um = edit->getUndoManager();
    um.beginNewTransaction ("map");
    mappings().addMapping (65536 + 20, 2, *vox->panParam);
    // Writes the mapping into the edit inside the "map" transaction, which is what gives undo a
    // row to remove.
    mappings().saveToEdit();
    // Closes "map". Nothing is recorded after it, so the undo below takes back the mapping itself.
    um.beginNewTransaction();

    ASSERT_TRUE (um.undo());
    EXPECT_EQ (mappings().getNumMappings(), 0) << "the undone row no longer maps";
    EXPECT_FALSE (mappings().sendChange (65536 + 20, 2, 1.0f));

    ASSERT_TRUE (um.redo());
    ASSERT_EQ (mappings().getNumMappings(), 1);
    EXPECT_TRUE (mappings().sendChange (65536 + 20, 2, 1.0f));
    EXPECT_FLOAT_EQ (vox->getPan(), 1.0f);
}

TEST_F (EngineMidiLearn, OutOfRangeMessagesAreIgnored)
{
    // Called on the router directly, since a MIDI message cannot properly carry these values:
    // controller numbers end at 127 and channels run from 1 to 16.
    router().controllerMoved (128, 1, 5);
    router().controllerMoved (5, 0, 5);
    router().controllerMoved (5, 17, 5);
    qtest::pumpFor (30);
    EXPECT_EQ (router().getNumMovementsHandled(), 0);
}
