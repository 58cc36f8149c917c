// Moving a built-in device out of a rack chain: rack.device_move of occurrence 0 from a chain
// node holding 64 "comp" devices, each with two lanes of 1000 points and a modulator, to the
// rack's other chain and back (both moves re-key the rides of every later occurrence),
// against the same two moves on a node whose devices carry nothing (goal: ratio below 10).
// Only the moves are timed: what they left (the comps, every lane with its points, the
// modulators and the stored lanes line) is checked once, before the timing.
#include "bench/BenchRideRows.h"
#include "bench/Compare.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/ChainJson.h"
#include "daw/devices/DefaultDeviceEntries.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackModel.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/racks/RackTypeList.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <stdexcept>

namespace rack_devices_bench
{
    namespace te = tracktion::engine;

    constexpr int comps = 64, pointsPerLane = 1000;

    struct World
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> w;
        /** The ridden node's lanes (target and points text, sorted) and modulator targets
            before any move. */
        juce::StringArray lanesBefore, modulatorsBefore;
    };

    World& world()
    {
        static World s;
        return s;
    }

    juce::var invoke (const char* key, const juce::String& args)
    {
        auto reply = world().w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));

        if (! (bool) reply["ok"])
            throw std::runtime_error ((juce::String (key) + ": " + reply["error"].toString()).toStdString());

        return reply;
    }

    te::RackType* rackNamed (const juce::String& name)
    {
        for (auto* rack : world().w->getEdit()->getRackList().getTypes())
            if (rack->getName() == name)
                return rack;

        return nullptr;
    }

    te::DeviceChainPlugin* nodeOf (const juce::String& rack, int chain)
    {
        const auto chains = dawrack::deriveChains (*rackNamed (rack));
        return dawrack::chainNativeNode (chains[(size_t) chain]);
    }

    /** A rack of two chains whose first chain's node holds the comps, with rides when asked. */
    void makeRack (const juce::String& name, bool ridden)
    {
        invoke ("rack.create", "{\"track\":\"Bench\",\"name\":\"" + name + "\"}");
        invoke ("rack.chain_add", "{\"rack\":\"" + name + "\"}");
        invoke ("rack.device_add", "{\"rack\":\"" + name + "\",\"device\":\"comp\",\"chain\":0}");
        auto* node = nodeOf (name, 0);
        auto description = node->getChainVar().clone();

        for (int i = 1; i < comps; ++i)
            description["entries"].getArray()->add (defaultDeviceEntry ("comp"));

        node->setChain (description);
        node->commitChainUndoable();

        if (! ridden)
            return;

        juce::Array<juce::var> points;

        for (int p = 0; p < pointsPerLane; ++p)
        {
            auto* point = new juce::DynamicObject();
            point->setProperty ("t_s", p * 0.01);
            point->setProperty ("value", -30.0 + (p % 20));
            points.add (juce::var (point));
        }

        auto lanes = juce::Array<juce::var>();

        for (int i = 0; i < comps; ++i)
            for (auto* key : { "threshold_db", "release_ms" })
            {
                auto* lane = new juce::DynamicObject();
                lane->setProperty ("param", "comp#" + juce::String (i) + "." + key);
                lane->setProperty ("points", points);
                lanes.add (juce::var (lane));
            }

        node->setAutomationFromVar (lanes);
        node->commitLanesToState (false);

        for (int i = 0; i < comps; ++i)
            node->addModifier (juce::JSON::parse ("{\"target\": \"comp#" + juce::String (i) + ".ratio\", \"depth\": 1}"));
    }

    using benchrides::laneRows;
    using benchrides::modulatorTargets;

    void open()
    {
        auto& s = world();

        if (s.w != nullptr)
            return;

        s.home = std::make_unique<qtest::ScopedTempHome>();
        auto folder = s.home->home().getChildFile ("Bench");
        folder.createDirectory();
        s.w = std::make_unique<DawComponent> (folder);

        if (dawsession::addBlankAudioTrack (*s.w->getEdit(), "Bench", nullptr) == nullptr)
            throw std::runtime_error ("no track");

        makeRack ("Ridden", true);
        makeRack ("Bare", false);
        s.lanesBefore = laneRows (*nodeOf ("Ridden", 0));
        s.modulatorsBefore = modulatorTargets (*nodeOf ("Ridden", 0));
    }

    /** Occurrence 0 out to the other chain and back to the front. */
    void moveOutAndBack (const juce::String& rack)
    {
        invoke ("rack.device_move", "{\"rack\":\"" + rack + "\",\"from_chain\":0,\"from_device\":0,\"to_chain\":1}");
        invoke ("rack.device_move", "{\"rack\":\"" + rack + "\",\"from_chain\":1,\"from_device\":0,\"to_chain\":0,\"to_index\":0}");
    }

    int entriesOn (te::DeviceChainPlugin* node)
    {
        const auto chain = node != nullptr ? node->getChainVar() : juce::var();
        auto* entries = chain["entries"].getArray();
        return entries != nullptr ? entries->size() : 0;
    }

    const bool registered = []
    {
        benchcmp::Comparison c;
        c.name = "rack_device_move_64_comps_with_rides_vs_without";
        c.setUp = [] { open(); };
        c.quorvel = [] { moveOutAndBack ("Ridden"); };
        c.peer = [] { moveOutAndBack ("Bare"); };
        c.sameResult = []
        {
            auto& s = world();
            auto* ridden = nodeOf ("Ridden", 0);
            auto* bare = nodeOf ("Bare", 0);
            const int riddenComps = entriesOn (ridden), bareComps = entriesOn (bare);
            const auto lanes = ridden != nullptr ? laneRows (*ridden) : juce::StringArray();
            auto r = benchcmp::SameResult::agree().figure ("comps", riddenComps).figure ("lanes", lanes.size());

            if (riddenComps != comps || bareComps != comps)
                return r.differ ("the moves did not leave every comp on its chain");

            if (lanes.size() != 2 * comps || lanes != s.lanesBefore || modulatorTargets (*ridden) != s.modulatorsBefore)
                return r.differ ("the moves did not bring every lane and modulator back to its device");

            if (ridden->state[te::DeviceChainPlugin::autoProp()].toString() != chainjson::oneLine (ridden->serializeLanesUncapped()))
                return r.differ ("the stored lanes line is not the lanes written afresh");

            return r;
        };
        c.tearDown = []
        {
            world().w.reset();
            world().home.reset();
        };
        return benchcmp::add (c);
    }();
}
