// Mapped MIDI controllers: 10,000 controller movements reaching the edit's mappings with 500
// mappings against the same with 5 (the lookup should grow far less than the list), the
// 500-mapping case against setting the same values on the parameter directly (the lookup's
// own cost), and mapping a controller on an edit of 500 mappings against one of 50.
#include "bench/Compare.h"
#include "daw/session/DawMidiLearn.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace tracktion::engine
{
    /** An engine plug-in that only exposes parameters to map. */
    class LearnParamsBenchPlugin : public Plugin
    {
    public:
        explicit LearnParamsBenchPlugin (PluginCreationInfo info) : Plugin (info)
        {
            // build indexes these parameters up to its mapping count minus one, so there must be
            // at least mostMappings of them. The range 0 to 1 makes a parameter's value equal its
            // normalised position.
            for (int i = 0; i < 500; ++i)   // midi_mapping_bench::mostMappings
                addParam ("p" + juce::String (i), "Param " + juce::String (i), { 0.0f, 1.0f });
        }

        // build puts this same name in the plug-in's state, which is how the plug-in manager finds
        // the registered type.
        static constexpr const char* xmlTypeName = "qorBenchLearnParams";
        juce::String getName() const override       { return "Learn"; }
        juce::String getPluginType() override       { return xmlTypeName; }
    };
}

namespace midi_mapping_bench
{
    namespace te = tracktion::engine;

    constexpr int mostMappings = 500, fewMappings = 5, messages = 10000, mapCalls = 200;

    /** One edit whose plug-in's parameters are mapped to controllers (the moved one last). */
    struct Mapped
    {
        std::unique_ptr<te::Edit> edit;
        // Owned by the edit's track, so it is valid only as long as `edit` is the one it was
        // inserted into.
        te::Plugin* plugin = nullptr;
        // What the last run left for the result check: the moved parameter's value, or the number
        // of mappings after mapRound. The initial -1 is outside both, so it shows that no run took
        // place.
        float last = -1.0f;

        te::AutomatableParameter& moved()  { return *plugin->getAutomatableParameters()[0]; }
    };

    struct World
    {
        // Declared before the edits so that it is destroyed after them, as each edit refers to its
        // engine.
        std::unique_ptr<te::Engine> engine;
        Mapped many, few, direct;
    };

    World& world()
    {
        static World w;
        return w;
    }

    // Together with channelOf this gives each index its own controller and channel pair. Index 300
    // becomes controller 44 on channel 3, and index 499 becomes controller 115 on channel 4.
    int controllerOf (int i)    { return te::ParameterControlMappings::controllerIDForCC (i % 128); }
    int channelOf (int i)       { return i / 128 + 1; }

    // The engine and its plug-in type are set up once and shared, while each call replaces the
    // edit. Every comparison therefore starts on a fresh edit, and none needs a tear-down of its
    // own.
    void build (Mapped& m, int mappings)
    {
        auto& w = world();

        if (w.engine == nullptr)
        {
            w.engine = std::make_unique<te::Engine> ("QuorvelMidiMappingBench");
            w.engine->getPluginManager().createBuiltInType<te::LearnParamsBenchPlugin>();
        }

        m.edit = te::Edit::createEdit ({ *w.engine, te::Edit::createEmptyEditState ({ 1, 1 }), { 1, 1 } });
        m.edit->ensureNumberOfAudioTracks (1);
        juce::ValueTree state (te::IDs::PLUGIN);
        state.setProperty (te::IDs::type, te::LearnParamsBenchPlugin::xmlTypeName, nullptr);
        m.plugin = te::getAudioTracks (*m.edit)[0]->pluginList.insertPlugin (state, -1);

        if (m.plugin == nullptr)
            throw std::runtime_error ("the benchmark plug-in type is not registered");

        // The moved parameter's mapping is the last in the list, so the lookup walks it all.
        auto params = m.plugin->getAutomatableParameters();
        auto& maps = m.edit->getParameterControlMappings();

        for (int i = mappings - 1; i >= 0; --i)
            maps.addMapping (controllerOf (i), channelOf (i), *params[i]);
    }

    // Steps through 0 to 1 in 128 positions and then wraps, so two messages in a row never carry
    // the same value. The last message, 9999, is position 15, which leaves the parameter at about
    // 0.118.
    float position (int i)      { return (float) (i % 128) / 127.0f; }

    void sendAll (Mapped& m)
    {
        auto& maps = m.edit->getParameterControlMappings();

        // Each message uses the pair of index 0, the mapping added last. A false result means no
        // mapping matched, and the run stops instead of timing lookups that moved nothing.
        for (int i = 0; i < messages; ++i)
            if (! maps.sendChange (controllerOf (0), channelOf (0), position (i)))
                throw std::runtime_error ("a mapped controller moved nothing");

        m.last = m.moved().getCurrentValue();
    }

    void setAll (Mapped& m)
    {
        auto& p = m.moved();

        // Sends the same positions in the same order as sendAll, so both sides must end on the
        // same value and differ only in the route to the parameter.
        for (int i = 0; i < messages; ++i)
            p.setNormalisedParameter (position (i), juce::sendNotification);

        m.last = p.getCurrentValue();
    }

    benchcmp::SameResult sameEnd (const Mapped& a, const Mapped& b)
    {
        auto r = benchcmp::SameResult::agree().figure ("last_value", a.last);

        // A negative value means the first side never ran, which must fail even if the second side
        // is at -1 too.
        if (a.last < 0.0f || std::abs (a.last - b.last) > 1.0e-6f)
            r.differ ("the two sides left the parameter at different values");

        return r;
    }

    void perMessage (const char* name, double quorvelMs, double peerMs)
    {
        // Milliseconds for the whole run times 1000 gives microseconds, shared over the messages:
        // a run of 10 ms is 1 µs per message.
        std::printf ("%s.quorvel_us_per_message %.4f\n", name, quorvelMs * 1000.0 / messages);
        std::printf ("%s.peer_us_per_message %.4f\n", name, peerMs * 1000.0 / messages);
    }

    const bool manyVsFewRegistered = benchcmp::add ({
        "midi_cc_10000_through_500_mappings_vs_5",
        [] { build (world().many, mostMappings); build (world().few, fewMappings); },
        [] { sendAll (world().many); },
        [] { sendAll (world().few); },
        7, {},
        [] { return sameEnd (world().many, world().few); },
        {},
        [] (double q, double p) { perMessage ("midi_cc_10000_through_500_mappings_vs_5", q, p); } });

    // The direct side's edit carries the same 500 mappings although setAll does not look them up.
    // The two edits are thus alike, and the difference left is the mapping route.
    const bool lookupRegistered = benchcmp::add ({
        "midi_cc_10000_through_500_mappings_vs_direct_set",
        [] { build (world().many, mostMappings); build (world().direct, mostMappings); },
        [] { sendAll (world().many); },
        [] { setAll (world().direct); },
        7, {},
        [] { return sameEnd (world().many, world().direct); },
        {},
        [] (double q, double p) { perMessage ("midi_cc_10000_through_500_mappings_vs_direct_set", q, p); } });

    //==============================================================================
    /** Maps controllers round the edit's own parameters: the list stays the same size. */
    void mapRound (Mapped& m, int mappings)
    {
        auto params = m.plugin->getAutomatableParameters();
        auto& um = m.edit->getUndoManager();

        for (int i = 0; i < mapCalls; ++i)
        {
            // With 50 mappings the 200 calls go round the list four times; with 500 they touch the
            // first 200. Each call repeats a pairing build already made, so the list must keep its
            // size.
            const int k = i % mappings;
            dawsession::mapMidiControllerId (*m.edit, *params[k], controllerOf (k), channelOf (k));
        }

        // Emptying the history keeps one round's undo steps from piling up on the next. This is
        // part of the timed round on both sides.
        um.clearUndoHistory();
        m.last = (float) m.edit->getParameterControlMappings().getNumMappings();
    }

    const bool mapRegistered = benchcmp::add ({
        "map_midi_controller_x200_on_500_mappings_vs_50",
        []
        {
            build (world().many, mostMappings);
            build (world().few, 50);
            // Saving both built lists here keeps that work in the set-up, outside the timed
            // rounds.
            world().many.edit->getParameterControlMappings().saveToEdit();
            world().few.edit->getParameterControlMappings().saveToEdit();
        },
        [] { mapRound (world().many, mostMappings); },
        [] { mapRound (world().few, 50); },
        5, {},
        []
        {
            // Each side keeps its own count of mappings: mapping replaces, never adds.
            auto& w = world();
            auto r = benchcmp::SameResult::agree().figure ("mappings_500", w.many.last).figure ("mappings_50", w.few.last);

            if ((int) w.many.last != mostMappings || (int) w.few.last != 50)
                r.differ ("mapping changed the number of mappings");

            return r;
        },
        {},
        [] (double q, double p)
        {
            std::printf ("map_midi_controller.us_per_call_500 %.3f\n", q * 1000.0 / mapCalls);
            std::printf ("map_midi_controller.us_per_call_50 %.3f\n", p * 1000.0 / mapCalls);
        } });
}
