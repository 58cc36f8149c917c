// Pad devices through the session window's interpreter: devices and plug-ins put on one
// pad's chain in one undo step (slicing, drum tracks and promotion are
// tests/core/CoreDrumCommandsTests.cpp).
#include "tests/app/AppInstrumentCommandsSupport.h"

#include "daw/devices/MonitorChainPlugin.h"
#include "daw/devices/RackModel.h"
#include "daw/devices/RackUngroup.h"
#include "daw/instruments/SimplerPlugin.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/plugins/SamplerPlugin.h"

namespace instrument_commands_tests
{
    // Each test drives commands on the "Keys" track and then reads the engine's model directly.
    // The helpers clear the undo history once their setup is done, so undoName() and canUndo()
    // speak only for the commands a test runs itself.
    class AppDrumCommands : public InstrumentCommandsFixture
    {
    protected:
        te::SimplerPlugin& samplerOnKeys (double seconds)
        {
            runOk ("instrument.load_sample", "{\"track\": \"Keys\", \"path\": " + quoted (sineFile ("loop", 220.0, seconds)) + "}");
            auto* sampler = dynamic_cast<te::SimplerPlugin*> (dawsession::trackInstrument (*keys));
            EXPECT_NE (sampler, nullptr);
            // The sample may arrive after the command has returned, so messages are pumped for up
            // to five seconds until the sampler reports it.
            EXPECT_TRUE (qtest::pumpUntil ([sampler] { return sampler->hasSample(); }, 5000));
            edit().getUndoManager().clearUndoHistory();
            return *sampler;
        }

        // Turns "Keys" into a kit whose pads are exactly the given notes. Each pad gets its own
        // half-second sine at 200 Hz plus the note number, so note 36 sounds at 236 Hz.
        void kitOnKeys (std::initializer_list<int> notes)
        {
            runOk ("track.set_instrument", R"({"track": "Keys", "instrument": "drums"})");
            for (int note : notes)
                runOk ("sampler.add_sound", "{\"track\": \"Keys\", \"note\": " + juce::String (note) + ", \"path\": "
                                                + quoted (sineFile ("pad" + juce::String (note), 200.0 + note, 0.5)) + "}");
            edit().getUndoManager().clearUndoHistory();
        }

        // The last MIDI clip in the track's own clip order, skipping clips of other types; null
        // when there is none.
        te::MidiClip* lastClip (te::AudioTrack& track)
        {
            te::MidiClip* last = nullptr;
            for (auto* c : track.getClips())
                if (auto* m = dynamic_cast<te::MidiClip*> (c))
                    last = m;
            return last;
        }

        // Length in seconds of the clip lastClip() finds. The -1.0 for a missing clip cannot be
        // mistaken for a real length.
        double clipSeconds (te::AudioTrack& track)
        {
            auto* clip = lastClip (track);
            return clip != nullptr ? clip->getPosition().getLength().inSeconds() : -1.0;
        }

        // Derived afresh from the rack type on each call, so call it after the command under test.
        // A kit still held in the plain sampler has no rack instance and gives an empty list.
        std::vector<dawrack::Chain> padChains()
        {
            auto* instance = dawsession::drumRackInstance (*keys);
            return instance != nullptr ? dawrack::deriveChains (*instance->getRackType()) : std::vector<dawrack::Chain>();
        }
    };

    TEST_F (AppDrumCommands, PadDeviceAddPromotesAndAddsInOneStep)
    {
        kitOnKeys ({ 38 });
        // The kit's only pad is at 38, so note 36 must fail before anything is changed.
        EXPECT_EQ (errorOf (run ("pad.device_add", R"({"track": "Keys", "note": 36, "device": "comp"})")), "no pad at note 36");
        EXPECT_EQ (dawsession::drumRackInstance (*keys), nullptr) << "refused before the kit is promoted";
        EXPECT_FALSE (canUndo());

        runOk ("pad.device_add", R"({"track": "Keys", "note": 38, "device": "comp", "name": "QTestGain"})");
        EXPECT_EQ (undoName(), "add device to pad");
        const auto chains = padChains();
        ASSERT_EQ (chains.size(), 1u);
        // The added device is an entry inside a monitor chain node. The chain's tail can match the
        // same cast, so it is excluded, or the test could inspect the wrong node.
        te::MonitorChainPlugin* node = nullptr;
        for (auto* p : chains[0].plugins)
            if (auto* m = dynamic_cast<te::MonitorChainPlugin*> (p); m != nullptr && ! dawrack::isChainTail (p))
                node = m;
        ASSERT_NE (node, nullptr);
        EXPECT_EQ (node->getChainVar()["entries"][0]["type"].toString(), "comp") << "device wins over name";

        edit().getUndoManager().undo();
        EXPECT_EQ (dawsession::drumRackInstance (*keys), nullptr) << "one undo takes the device and the promotion back";
    }

    TEST_F (AppDrumCommands, AScannedPluginGoesAtTheEndOfThePadsChain)
    {
        kitOnKeys ({ 36 });
        // With no device given, the name is looked up among the scanned plug-ins.
        runOk ("pad.device_add", R"({"track": "Keys", "note": 36, "name": "QTestGain"})");
        const auto chains = padChains();
        ASSERT_EQ (chains.size(), 1u);
        // Guards the getLast() call below, which has no plug-in to return for an empty chain.
        ASSERT_FALSE (chains[0].plugins.isEmpty());
        EXPECT_EQ (chains[0].plugins.getLast()->getName(), "QTestGain");

        EXPECT_EQ (errorOf (run ("pad.device_add", R"({"track": "Keys", "note": 36, "name": "Nothing Here"})")),
                   "not a native device type, and no scanned plugin by that name (scan first?): Nothing Here");
        EXPECT_EQ (errorOf (run ("pad.device_add", R"({"track": "Keys", "note": 36})")), "pad.device_add needs a device type or plugin name");
        EXPECT_EQ (errorOf (run ("pad.device_add", R"({"track": "Keys", "device": "comp"})")), "pass the pad's note (0-127)");
    }

    TEST_F (AppDrumCommands, APadsChainTakesNoMoreDevicesThanAChainCanRun)
    {
        kitOnKeys ({ 36 });
        // Four de-essers reach that type's limit of four, and the single width device reaches its
        // own limit of one.
        for (int i = 0; i < 4; ++i)
            runOk ("pad.device_add", R"({"track": "Keys", "note": 36, "device": "deess"})");
        runOk ("pad.device_add", R"({"track": "Keys", "note": 36, "device": "width"})");

        const auto before = undoName();
        // The message holds a UTF-8 dash, hence fromUTF8 rather than a plain literal.
        EXPECT_EQ (errorOf (run ("pad.device_add", R"({"track": "Keys", "note": 36, "device": "deess"})")),
                   juce::String::fromUTF8 ("that pad already holds 4 of the 4 De-essers a chain can run \xe2\x80\x94 remove one first"));
        EXPECT_EQ (errorOf (run ("pad.device_add", R"({"track": "Keys", "note": 36, "device": "width"})")).startsWith ("that pad already has an "),
                   true);
        EXPECT_EQ (undoName(), before) << "a refusal opens no step";
        // Limits count per device type, not per chain: with five devices already on the pad, a
        // first comp is still accepted.
        runOk ("pad.device_add", R"({"track": "Keys", "note": 36, "device": "comp"})");
    }

    TEST_F (AppDrumCommands, AnEmptyKitIsRefusedByThePromotion)
    {
        // An engine sampler without sounds passes the pad check; the promotion refuses it.
        runOk ("track.set_instrument", R"({"track": "Keys", "instrument": "drums"})");
        edit().getUndoManager().clearUndoHistory();
        // The error differs from the "no pad at note" one given when the kit has sounds on other
        // notes.
        EXPECT_EQ (errorOf (run ("pad.device_add", R"({"track": "Keys", "note": 36, "device": "comp"})")), "the kit has no pads");
        EXPECT_EQ (dawsession::drumRackInstance (*keys), nullptr);
    }
}
