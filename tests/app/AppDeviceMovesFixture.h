#pragma once

// The session window the device move and grouping tests run on.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawMidiLearn.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/AutomatableParameter.h"
#include "engine/model/Edit.h"
#include "engine/model/ParameterControlMappings.h"
#include "tests/support/ChainReadings.h"
#include "tests/support/DeviceMoveChains.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <stdexcept>

namespace app_device_moves_tests
{
    namespace te = tracktion::engine;

    /** What the window queues for the brain from `start` on: the dock's reports and a
        command's alike. Vox, Bass and Kick are held as brain stems, so that none of their
        co-edits is held back. */
    struct QueuedCoedits
    {
        DawComponent* window = nullptr;
        int from = 0;

        void start (DawComponent& w)
        {
            window = &w;

            for (auto* id : { "Vox", "Bass", "Kick" })
                w.brainStemNames.addIfNotAlreadyThere (id);

            from = w.queuedCoedits().size();
        }

        /** The co-edits queued since the last take (or the start). */
        juce::StringArray take()
        {
            auto all = window != nullptr ? window->queuedCoedits() : juce::StringArray();
            all.removeRange (0, from);
            from += all.size();
            return all;
        }
    };

    /** Each channel's chain, its stored lanes and its stored modulators ("<id>: <text>" lines),
        and the edit's controller mappings in their order. */
    struct StoredRides
    {
        juce::String chains, lanes, modifiers, controllers;
    };

    /** A session window with Vox (two EQ bands, three compressors each driven by a lane, a
        modulator and a controller mapping, a ducker keyed by Kick and the strip width),
        Bass (one compressor), Kick, return:A and the master (one limiter). Commands the
        window runs are recorded; the key commands answer ok. */
    class AppDeviceMoves : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;
        std::vector<std::pair<juce::String, juce::String>> seen;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = std::make_unique<DawComponent> (folderInHome ("Moves"));
            ASSERT_TRUE (qtest::pumpUntil ([&] { return w->session->loadSettled(); }, 10000)) << "the posted load settling";
            ASSERT_NE (w->deviceView, nullptr);
            auto& e = edit();

            while (! te::getAudioTracks (e).isEmpty())
                e.deleteTrack (te::getAudioTracks (e).getFirst());

            w->pruneChainNodes();

            for (auto* name : { "Vox", "Bass", "Kick", "return:A" })
            {
                auto* t = dawsession::addBlankAudioTrack (e, name, nullptr);
                ASSERT_NE (t, nullptr);
                w->registerTrackNode (t);
            }

            ASSERT_TRUE (qtest::chains::setUpMoveChains (e, [this] (const juce::String& id) -> te::DeviceChainPlugin& { return chain (id); }));

            w->onCommandSeen = [this] (const juce::String& key, const juce::var& args)
            {
                seen.emplace_back (key, juce::JSON::toString (args, true));
            };
            w->onCommandAnswer = [] (const juce::String& key, const juce::var&) -> std::optional<juce::var>
            {
                if (key == "duck.set_key" || key == "auto_filter.set_key")
                    return juce::JSON::parse (R"({"ok": true})");

                return std::nullopt;
            };

            w->selectNode ("Vox");
            e.getUndoManager().clearUndoHistory();
        }

        void TearDown() override
        {
            dawsession::agentTurnActiveFlag() = false;
            w.reset();
            TempHomeTest::TearDown();
        }

        te::Edit& edit()                                { return *w->getEdit(); }
        juce::UndoManager& um()                         { return edit().getUndoManager(); }
        te::DeviceChainPlugin& chain (const juce::String& id)
        {
            auto* node = w->nodeForTrack (id);

            if (node == nullptr)
                throw std::runtime_error ("no chain node");

            return *node;
        }

        static juce::var points (double value)   { return qtest::chains::steadyPoints (value); }

        void setChain (const juce::String& id, const char* json)
        {
            chain (id).setChainStep (juce::JSON::parse (juce::String (json)));
        }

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

        /** A move's start as the window makes it: the dock on `from` with nothing pending,
            the entries captured (`occ` is -1 for a bank, which moves whole) and the undo step
            "move device" opened. */
        juce::Array<juce::var> startMove (const juce::String& type, int occurrence, const juce::String& from, int& occ)
        {
            occ = type == "eq" || type == "dynamic_eq" ? -1 : occurrence;

            if (from != w->focusedNode)
                w->selectNode (from);

            w->deviceView->flushPendingCoedits();
            auto captured = w->deviceView->captureDeviceEntries (type, occ);
            um().beginNewTransaction ("move device");
            return captured;
        }

        /** The moved entries put on `to` through the dock as a move puts them (without their
            placement after a hosted plug-in), the chain tails synced after: `before` is how many
            of the type `to` held, `first` where the entries landed. False when the dock refused. */
        bool insertMovedEntries (const juce::String& type, const juce::Array<juce::var>& captured, const juce::String& to, int& before,
                                 int& first)
        {
            auto& view = *w->deviceView;
            w->selectNode (to);
            before = 0;

            if (const auto held = view.getHost().chainAsSet(); auto* entries = held["entries"].getArray())
                for (auto& entry : *entries)
                    before += entry["type"].toString() == type ? 1 : 0;

            juce::Array<juce::var> copies;

            for (const auto& entry : captured)
            {
                auto c = entry.clone();
                c.getDynamicObject()->removeProperty ("after");
                copies.add (c);
            }

            first = -1;

            if (! view.insertDeviceEntries (type, copies, false, &first, -1))
                return false;

            w->syncAllChainTails (true);
            return true;
        }

        StoredRides storedRides (const juce::StringArray& ids)
        {
            StoredRides r;

            for (const auto& id : ids)
            {
                auto& node = chain (id);
                r.chains << id << ": " << juce::JSON::toString (node.getChainVar(), true) << "\n";
                r.lanes << id << ": " << node.state.getProperty ("pelAutomation").toString() << "\n";
                r.modifiers << id << ": " << node.state.getProperty ("pelModifiers").toString() << "\n";
            }

            auto& mappings = edit().getParameterControlMappings();

            for (int i = 0; i < mappings.getNumMappings(); ++i)
                if (const auto& mapping = mappings.getMapping (i); mapping.parameter != nullptr)
                    r.controllers << mapping.parameter->paramID << "@" << mapping.controllerID << " ";

            return r;
        }

        juce::StringArray seenKeys() const
        {
            juce::StringArray keys;

            for (auto& [key, args] : seen)
                keys.add (key);

            return keys;
        }
    };
}
