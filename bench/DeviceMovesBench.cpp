// Moving devices between channels with their rides: moveDeviceToTrack of 8 compressors, each
// with 5 lanes of 10 000 points, a modulator and a controller mapping, from a chain of 120
// entries to another of 120 and back, against the same two moves of 8 compressors that
// carry nothing, on chains of the same shape (goal: the ridden side below one 16.7 ms frame
// per move). What the moves left (the chains, every lane with its points, the modulators and
// the mappings) is checked once, before the timing.
#include "bench/BenchRideRows.h"
#include "bench/Compare.h"
#include "daw/devices/ChainJson.h"
#include "daw/devices/DefaultDeviceEntries.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawMidiLearn.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/AutomatableParameter.h"
#include "engine/model/Edit.h"
#include "engine/model/ParameterControlMappings.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <stdexcept>

namespace device_moves_bench
{
    namespace te = tracktion::engine;

    // With 8 compressors of 5 lanes, a ridden move carries 40 lanes, or 400 000 points. The length
    // of 120 is the one at rest: while the compressors are away, the source holds 112 entries and
    // the target 128.
    constexpr int comps = 8, entriesPerChain = 120, lanesPerComp = 5, pointsPerLane = 10000;
    // ride() joins these keys to an occurrence, as in "comp#3.attack_ms". The ratio and the mix
    // are left out because the modulator and the controller mapping go there.
    const char* const laneKeys[lanesPerComp] = { "threshold_db", "attack_ms", "release_ms", "knee_db", "makeup_db" };

    // The component is declared after the home, so it is destroyed first, while its folder still
    // exists. The three lists are snapshots that open() takes after the rides are made and before
    // the first move.
    struct World
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> w;
        juce::StringArray lanesBefore, modulatorsBefore, controllersBefore;
    };

    World& world()
    {
        static World s;
        return s;
    }

    // The id is the name the track was given in open(). A missing node throws, so a broken set-up
    // ends the run instead of timing something else.
    te::DeviceChainPlugin& node (const juce::String& id)
    {
        auto* n = world().w->nodeForTrack (id);

        if (n == nullptr)
            throw std::runtime_error ("no chain node for " + id.toStdString());

        return *n;
    }

    /** A chain of 120 entries: the compressors first (when asked), saturations after. */
    void fill (const juce::String& id, bool withComps)
    {
        // The raw pointer is owned from the moment juce::var wraps it in the last statement, since
        // DynamicObject is reference counted.
        auto* entries = new juce::DynamicObject();
        juce::Array<juce::var> list;

        // With compressors asked for, entries 0 to 7 become comp#0 to comp#7 and the other 112 are
        // saturations. Without them there is no compressor at all, so one found there later can
        // only have come from a move.
        for (int i = 0; i < entriesPerChain; ++i)
            list.add (defaultDeviceEntry (withComps && i < comps ? "comp" : "saturation"));

        entries->setProperty ("entries", list);
        node (id).setChainStep (juce::var (entries));
    }

    // Puts the lanes, modulators and controller mappings on a chain. It must run after fill(),
    // because its targets name compressors by their occurrence in that chain.
    void ride (const juce::String& id)
    {
        auto& n = node (id);
        juce::Array<juce::var> points;

        for (int p = 0; p < pointsPerLane; ++p)
        {
            // Point p lies at p * 0.01 s with a value cycling from -30 to -11: point 25 is at 0.25
            // s with -25, and the last one is at 99.99 s.
            auto* point = new juce::DynamicObject();
            point->setProperty ("t_s", p * 0.01);
            point->setProperty ("value", -30.0 + (p % 20));
            points.add (juce::var (point));
        }

        juce::Array<juce::var> lanes;

        for (int i = 0; i < comps; ++i)
            for (auto* key : laneKeys)
            {
                auto* lane = new juce::DynamicObject();
                lane->setProperty ("param", "comp#" + juce::String (i) + "." + key);
                // The array is copied into the lane but its elements are reference-counted
                // objects, so all 40 lanes are described by the same 10 000 point objects.
                lane->setProperty ("points", points);
                lanes.add (juce::var (lane));
            }

        n.setAutomationFromVar (lanes);
        n.commitLanesToState (false);

        for (int i = 0; i < comps; ++i)
        {
            // The modulator goes on the ratio and the mapping on the mix, so no parameter carries
            // two kinds of ride. Controller ids run from 65556 to 65563, one per compressor, so a
            // mapping that returns to the wrong compressor changes a row. A mix parameter that is
            // not found is skipped here, and the count of controller rows then fails the check.
            n.addModifier (juce::JSON::parse ("{\"target\": \"comp#" + juce::String (i) + ".ratio\", \"depth\": 1}"));

            if (auto param = n.scalarParamFor ("comp#" + juce::String (i) + ".mix"))
                dawsession::mapMidiControllerId (n.edit, *param, 65536 + 20 + i, 1);
        }
    }

    using benchrides::laneRows;
    using benchrides::modulatorTargets;

    // The mappings belong to the whole edit, hence the filter on this node. Rows are sorted
    // because a mapping made anew may take another place in the list, which is no difference that
    // matters here.
    juce::StringArray controllerRows (te::DeviceChainPlugin& n)
    {
        juce::StringArray rows;
        auto& mappings = n.edit.getParameterControlMappings();

        for (int i = 0; i < mappings.getNumMappings(); ++i)
            if (const auto& mapping = mappings.getMapping (i); mapping.parameter != nullptr && mapping.parameter->getPlugin() == &n)
                rows.add (mapping.parameter->paramID + "@" + juce::String (mapping.controllerID));

        rows.sort (false);
        return rows;
    }

    void open()
    {
        auto& s = world();

        // An open world is kept as it is: filling it again would also replace the snapshots the
        // check compares with.
        if (s.w != nullptr)
            return;

        s.home = std::make_unique<qtest::ScopedTempHome>();
        auto folder = s.home->home().getChildFile ("Moves");
        folder.createDirectory();
        s.w = std::make_unique<DawComponent> (folder);

        for (auto* name : { "RiddenA", "RiddenB", "BareA", "BareB" })
        {
            auto* t = dawsession::addBlankAudioTrack (*s.w->getEdit(), name, nullptr);

            if (t == nullptr)
                throw std::runtime_error ("no track");

            // Registration has to come before fill(), which finds its chain through
            // nodeForTrack().
            s.w->registerTrackNode (t);
        }

        fill ("RiddenA", true);
        fill ("RiddenB", false);
        fill ("BareA", true);
        fill ("BareB", false);
        ride ("RiddenA");
        s.lanesBefore = laneRows (node ("RiddenA"));
        s.modulatorsBefore = modulatorTargets (node ("RiddenA"));
        s.controllersBefore = controllerRows (node ("RiddenA"));
    }

    /** The compressors over and back: each move takes and re-creates every ride. */
    void moveOverAndBack (const juce::String& a, const juce::String& b)
    {
        auto& w = *world().w;

        // The second pair undoes the first, so a run ends with the chains as it found them and the
        // next run does the same work. A non-empty string is a refusal and stops the benchmark.
        for (const auto& [from, to] : { std::pair (a, b), std::pair (b, a) })
            if (auto refusal = w.moveDeviceToTrack ("comp", -1, from, to, false); refusal.isNotEmpty())
                throw std::runtime_error (refusal.toStdString());

        // The undo history would hold every run's lanes.
        w.getEdit()->getUndoManager().clearUndoHistory();
    }

    int compsOn (const juce::String& id)
    {
        int n = 0;

        // The var is kept in the if statement because the array pointer refers to data it holds. A
        // chain without an entries array counts as 0.
        if (const auto held = node (id).getChainVar(); auto* entries = held["entries"].getArray())
            for (auto& entry : *entries)
                n += entry["type"].toString() == "comp" ? 1 : 0;

        return n;
    }

    const bool registered = []
    {
        benchcmp::Comparison c;
        c.name = "device_move_to_track_8_comps_with_rides_vs_without";
        c.setUp = [] { open(); };
        c.quorvel = [] { moveOverAndBack ("RiddenA", "RiddenB"); };
        c.peer = [] { moveOverAndBack ("BareA", "BareB"); };
        c.sameResult = []
        {
            auto& s = world();
            auto r = benchcmp::SameResult::agree()
                         .figure ("comps_ridden", compsOn ("RiddenA"))
                         .figure ("comps_bare", compsOn ("BareA"))
                         .figure ("lanes", laneRows (node ("RiddenA")).size());

            // Zero compressors on the B chains matters as much as eight on the A chains: a copy in
            // place of a move would show here.
            if (compsOn ("RiddenA") != comps || compsOn ("BareA") != comps || compsOn ("RiddenB") != 0 || compsOn ("BareB") != 0)
                return r.differ ("the moves did not bring every compressor back to its chain");

            if (node ("RiddenA").getChainVar()["entries"].size() != entriesPerChain
                || node ("BareA").getChainVar()["entries"].size() != entriesPerChain)
                return r.differ ("a chain lost or gained entries");

            // The size test demands 40 lanes up front, since two empty lists would otherwise count
            // as equal.
            if (s.lanesBefore.size() != comps * lanesPerComp || laneRows (node ("RiddenA")) != s.lanesBefore)
                return r.differ ("the moves did not bring every lane with its points back to its compressor");

            if (modulatorTargets (node ("RiddenA")) != s.modulatorsBefore || controllerRows (node ("RiddenA")) != s.controllersBefore
                || s.controllersBefore.size() != comps)
                return r.differ ("the moves did not bring every modulator and controller mapping back");

            if (! laneRows (node ("RiddenB")).isEmpty() || ! laneRows (node ("BareA")).isEmpty())
                return r.differ ("rides were left behind or made on the bare side");

            return r;
        };
        // A run of 33.4 ms is 16.7 ms per move and prints a frame fraction of 1.000.
        c.figures = [] (double quorvelMs, double peerMs)
        {
            // Each side makes two moves.
            std::printf ("device_move_to_track.ridden_move_ms %.3f\n", quorvelMs / 2.0);
            std::printf ("device_move_to_track.bare_move_ms %.3f\n", peerMs / 2.0);
            std::printf ("device_move_to_track.ridden_move_frame_fraction %.3f\n", quorvelMs / 2.0 / 16.7);
        };
        // With the component gone, open() would build everything again.
        c.tearDown = []
        {
            world().w.reset();
            world().home.reset();
        };
        return benchcmp::add (c);
    }();
}
