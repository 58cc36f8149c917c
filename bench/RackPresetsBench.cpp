// Rack presets and the rack surface's fader drag.
// 1. dawrack::loadPreset of a preset holding a rack of 16 chains x 8 engine volume plug-ins
//    (reading the file, new ids, a unique name, normalising) against the engine's own
//    RackTypeList::addRackTypeFrom of the same parsed tree (goal: ratio below 2).
// 2. 1000 rack.chain_set {volume_db} calls through the interpreter on that rack against 1000
//    direct dawrack::setChainVolumeDb calls (the frame per call; the rack keeps the chains it
//    derived, so only the first call walks its wiring; goal: ratio below 3).
#include "bench/Compare.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/RackGrouping.h"
#include "daw/devices/RackModel.h"
#include "daw/devices/RackPresets.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/TempHome.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace rack_presets_bench
{
    namespace te = tracktion::engine;

    constexpr int chains = 16, pluginsPerChain = 8, loadsPerRun = 10, drags = 1000;
    const char* const presetName = "Bench Rack";

    // State shared by both comparisons. The timed sides leave their plug-in counts and levels here
    // for the `sameResult` checks, and `dragged` stays null until `draggedRack` loads the preset.
    struct World
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> w;
        juce::ValueTree parsed;
        te::RackType* dragged = nullptr;
        int quorvelPlugins = 0, peerPlugins = 0;
        std::vector<float> quorvelLevels, peerLevels;
    };

    World& world()
    {
        static World s;
        return s;
    }

    // Dereferences the window, so `open` has to have created it first.
    te::Edit& edit() { return *world().w->getEdit(); }

    /** A window with a track "Bench" and the saved preset, read once as a tree. */
    void open()
    {
        auto& s = world();

        // Both comparisons call `open` in their set-up. The load comparison sets no tear-down, so
        // the drag comparison can find the window still there and go on with it, or build it when
        // it runs alone.
        if (s.w != nullptr)
            return;

        s.home = std::make_unique<qtest::ScopedTempHome>();
        auto folder = s.home->home().getChildFile ("Bench");
        folder.createDirectory();
        s.w = std::make_unique<DawComponent> (folder);

        if (dawsession::addBlankAudioTrack (edit(), "Bench", nullptr) == nullptr)
            throw std::runtime_error ("no track");

        auto rack = edit().getRackList().addNewRackType();
        rack->setName (presetName);

        for (int c = 0; c < chains; ++c)
        {
            const int index = dawrack::addChain (*rack, {});

            for (int p = 0; p < pluginsPerChain; ++p)
                if (! dawrack::addPluginToChain (*rack, index,
                                                 edit().getPluginCache().createNewPlugin (te::VolumeAndPanPlugin::xmlTypeName, {}), -1))
                    throw std::runtime_error ("the rack refused a plug-in");
        }

        // The preset is written from the live rack, so this has to come before the rack is
        // removed.
        if (! dawrack::savePreset (*rack, presetName))
            throw std::runtime_error ("could not save the preset");

        // The source rack leaves the edit, so the loads start without it and only the saved file
        // and the parsed tree carry it on.
        edit().getRackList().removeRackType (rack);
        auto xml = juce::XmlDocument::parse (dawrack::presetFile (presetName));
        // A file that does not parse leaves an invalid tree here.
        s.parsed = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
        edit().getUndoManager().clearUndoHistory();
    }

    void close()
    {
        auto& s = world();
        // The rack belongs to the window's edit, so the pointer is cleared before the window goes.
        // The next `draggedRack` call then loads the preset again.
        s.dragged = nullptr;
        s.w.reset();
        s.home.reset();
    }

    int pluginCount (te::RackType& rack)
    {
        return rack.getPlugins().size();
    }

    /** Adds racks the given way and takes them out again; the plug-ins the last one held. */
    template <typename Add>
    int loadAndRemove (Add&& add)
    {
        // The count is taken before the removal, while the rack still holds its plug-ins. Removing
        // inside the loop gives each of the ten loads the same rack list to start from; both sides
        // pay for that removal in their time.
        int plugins = 0;

        for (int i = 0; i < loadsPerRun; ++i)
        {
            auto rack = add();

            if (rack == nullptr)
                throw std::runtime_error ("no rack was added");

            plugins = pluginCount (*rack);
            edit().getRackList().removeRackType (rack);
        }

        return plugins;
    }

    // The lambda is called at once, so the comparison is registered while the program's static
    // objects are set up; the window and preset wait until `setUp` runs.
    const bool loadRegistered = []
    {
        benchcmp::Comparison c;
        c.name = "rack_preset_load_16x8_vs_add_rack_type_from";
        c.setUp = [] { open(); };
        c.quorvel = [] { world().quorvelPlugins = loadAndRemove ([] { return dawrack::loadPreset (edit(), presetName); }); };
        // The tree was parsed in `open`, so this side pays for neither reading the file nor
        // parsing the XML.
        c.peer = [] { world().peerPlugins = loadAndRemove ([] { return edit().getRackList().addRackTypeFrom (world().parsed); }); };
        c.sameResult = []
        {
            auto& s = world();
            auto r = benchcmp::SameResult::agree().figure ("plugins", s.quorvelPlugins);

            // Expects 16 x (8 + 1) = 144 plug-ins: each chain holds one more than the eight that
            // `open` adds to it. Testing the number as well as the equality catches two racks that
            // are short by the same amount.
            if (s.quorvelPlugins != chains * (pluginsPerChain + 1) || s.peerPlugins != s.quorvelPlugins)
                r.differ ("the loaded rack and the engine's rack hold different plug-ins");

            return r;
        };
        c.figures = [] (double q, double p)
        {
            // Each run loads ten times, so a run of 50 ms prints as 5 ms per load.
            std::printf ("rack_preset_load.ms_per_load %.3f\n", q / loadsPerRun);
            std::printf ("rack_type_add_from.ms_per_load %.3f\n", p / loadsPerRun);
        };
        return benchcmp::add (c);
    }();

    //==============================================================================
    te::RackType& draggedRack()
    {
        auto& s = world();

        // The preset is loaded and placed on the first track once; later calls return the same
        // rack. `open` has added a track, so index 0 exists.
        if (s.dragged == nullptr)
        {
            s.dragged = dawrack::loadPreset (edit(), "Bench Rack").get();
            auto* track = te::getAudioTracks (edit())[0];
            dawsession::placeRackInstance (*track, *s.dragged, 0);
        }

        return *s.dragged;
    }

    // Steps down by half a dB and starts again after 40 calls: i = 0 gives 0 dB, 39 gives -19.5 dB
    // and 40 gives 0 dB again.
    float levelFor (int i) { return -0.5f * (float) (i % 40); }

    // Derives the chains anew and reads the levels back from the rack, so the check sees what was
    // stored and not what was sent.
    std::vector<float> levels()
    {
        auto& rack = draggedRack();
        const auto derived = dawrack::deriveChains (rack);
        std::vector<float> out;

        for (int c = 0; c < (int) derived.size(); ++c)
            out.push_back (dawrack::chainVolumeDb (rack, derived, c));

        return out;
    }

    const bool dragRegistered = []
    {
        benchcmp::Comparison c;
        c.name = "rack_chain_set_volume_x1000_vs_set_chain_volume_db";
        // Calling `draggedRack` here keeps the loading of the preset out of the first timed run.
        c.setUp = [] { open(); draggedRack(); };
        c.quorvel = []
        {
            auto& s = world();
            const auto rackName = draggedRack().getName();
            // The command id is looked up once, outside the loop, so the 1000 calls do not pay for
            // it.
            const int id = dawcmd::idForKey ("rack.chain_set");

            for (int i = 0; i < drags; ++i)
            {
                // A new argument object is made for each call; the `var` wrapped around it below
                // counts references and frees it.
                auto* args = new juce::DynamicObject();
                args->setProperty ("rack", rackName);
                args->setProperty ("chain", i % chains);
                args->setProperty ("volume_db", levelFor (i));

                // A reply without an "ok" property reads as false, so it counts as a refusal too.
                if (! (bool) s.w->invokeCommand (id, juce::var (args))["ok"])
                    throw std::runtime_error ("rack.chain_set was refused");
            }

            // Reading the levels back falls inside the timed part, on this side and on the peer's
            // alike.
            s.quorvelLevels = levels();
        };
        c.peer = []
        {
            auto& s = world();
            auto& rack = draggedRack();

            // One derivation serves all 1000 calls, so the loop below measures little beyond the
            // setter.
            const auto derived = dawrack::deriveChains (rack);

            // The last write to each chain decides its final level: i = 999 goes to chain 999 % 16
            // = 7 with -19.5 dB, and i = 984 to chain 8 with -12 dB.
            for (int i = 0; i < drags; ++i)
                dawrack::setChainVolumeDb (rack, derived, i % chains, levelFor (i));

            s.peerLevels = levels();
        };
        c.sameResult = []
        {
            auto& s = world();
            auto r = benchcmp::SameResult::agree().figure ("chains", (double) s.quorvelLevels.size());
            double worst = 0.0;

            // The sizes are settled first, because the loop below uses one index for both vectors.
            if (s.quorvelLevels.size() != (size_t) chains || s.peerLevels.size() != s.quorvelLevels.size())
                return r.differ ("the sides left different chains");

            for (size_t i = 0; i < s.quorvelLevels.size(); ++i)
                worst = std::max (worst, (double) std::abs (s.quorvelLevels[i] - s.peerLevels[i]));

            r.figure ("largest_level_difference_db", worst);
            // Levels are sent in steps of 0.5 dB, 500 times this tolerance, so rounding passes
            // while a level that is one step off fails.
            return worst < 1.0e-3 ? r : r.differ ("the chain levels differ");
        };
        // This tear-down closes the window for both comparisons.
        c.tearDown = [] { close(); };
        return benchcmp::add (c);
    }();
}
