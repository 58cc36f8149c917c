#pragma once

// The headless session the device move tests run on: Vox (two EQ bands, three compressors each
// driven by a lane, a modulator and a controller mapping, a ducker keyed by Kick and the strip
// width), Bass (one compressor), Kick, return:A and the master (one limiter).
#include "daw/core/DeviceMoves.h"
#include "daw/core/DeviceOps.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "tests/support/ChainReadings.h"
#include "tests/support/DeviceMoveChains.h"
#include "tests/support/CoreSessionFixture.h"

#include <stdexcept>

namespace core_device_moves_tests
{
    namespace te = tracktion::engine;

    class CoreDeviceMoveSession : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            SessionTest::SetUp();

            for (auto* name : { "Vox", "Bass", "Kick", "return:A" })
                ASSERT_NE (dawsession::addBlankAudioTrack (edit(), name, nullptr), nullptr);

            ASSERT_TRUE (qtest::chains::setUpMoveChains (edit(), [this] (const juce::String& id) -> te::DeviceChainPlugin& { return chain (id); }));

            host.focus = "Vox";
            um().clearUndoHistory();
        }

        juce::UndoManager& um()   { return edit().getUndoManager(); }

        te::DeviceChainPlugin& chain (const juce::String& id)
        {
            auto* node = dawcore::devices::chainNode (session->tracks(), id);

            if (node == nullptr)
                throw std::runtime_error ("no chain node");

            return *node;
        }


        void setChain (const juce::String& id, const char* json)
        {
            chain (id).setChainStep (juce::JSON::parse (juce::String (json)));
        }

        /** Moves (or copies) as the command does, the undo step opened as a command opens it;
            the refusal, with the rides and entries moved. */
        juce::String move (const juce::String& type, int occurrence, const juce::String& from, const juce::String& to,
                           bool copy = false, int* rides = nullptr, int* moved = nullptr, bool agentTurn = false)
        {
            const auto done = dawcore::devices::moveDevice (*session, host, { type, occurrence, from, to, copy, agentTurn },
                                                            [this] (const juce::String& name) { um().beginNewTransaction (name); });

            if (rides != nullptr)
                *rides = done.rides;

            if (moved != nullptr)
                *moved = done.moved;

            return done.refusal;
        }

        /** The last status line shown. */
        juce::String lastStatus() const   { return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1]; }

        /** The chain's devices in order (the fader left out), each "type" or "type:ratio". */
        juce::String devicesOf (const juce::String& id)   { return qtest::chains::devicesWithRatios (chain (id)); }

        /** What drives the node's devices: lanes "target=value", modulators "~target" and
            controller mappings "target@cc", each group sorted. */
        juce::String ridesOf (const juce::String& id)   { return qtest::chains::ridesOf (edit(), chain (id)); }

        /** Both chains and what drives them, for "nothing changed". */
        juce::String stateOf (const juce::String& a, const juce::String& b)
        {
            return devicesOf (a) + " / " + ridesOf (a) + " // " + devicesOf (b) + " / " + ridesOf (b);
        }
    };
}
