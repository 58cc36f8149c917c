// Device targets and hosted parameters: the cached range of every clamp-table field at
// occurrences 0 to 3 against computing each range afresh, and 10,000 undoable writes of one
// plug-in parameter in one transaction (which must leave one action) against 10,000 plain
// sets of the same parameter.
#include "tests/support/TestPaths.h"
#include "bench/Compare.h"
#include "daw/devices/DeviceParamClamps.h"
#include "daw/session/DawDeviceTargets.h"
#include "daw/session/DawHostedParams.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginManager.h"
#include "engine/plugins/ExternalPlugin.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace device_targets_bench
{
    namespace te = tracktion::engine;

    constexpr int occurrences = 4, writes = 10000;

    //==============================================================================
    struct Ranges
    {
        // The three lists run in parallel: cached[i] and uncached[i] are both the answer for
        // targets[i].
        juce::StringArray targets;
        std::vector<juce::Range<float>> cached, uncached;
    };

    Ranges& ranges()
    {
        static Ranges r;
        return r;
    }

    // Occurrence n of clamp i lands at index i * 4 + n, so clamp 2 at occurrence 3 is target 11.
    // Clearing first keeps a repeated set-up from doubling the list, and sizing both result
    // vectors here keeps their allocation out of the timed lookups.
    void buildTargets()
    {
        auto& r = ranges();
        r.targets.clear();

        for (int i = 0; i < kDeviceParamClampCount; ++i)
            for (int n = 0; n < occurrences; ++n)
                r.targets.add (dawsession::joinDeviceTarget (kDeviceParamClamps[i].type, n, false, kDeviceParamClamps[i].param));

        r.cached.assign ((size_t) r.targets.size(), {});
        r.uncached.assign ((size_t) r.targets.size(), {});
    }

    // Both sides go through this one loop, so its own cost is the same in each time and the
    // difference comes from the lookup. It writes by index and therefore needs buildTargets() to
    // have sized the vector.
    template <typename Lookup>
    void lookUpAll (std::vector<juce::Range<float>>& into, Lookup&& lookup)
    {
        auto& targets = ranges().targets;

        for (int i = 0; i < targets.size(); ++i)
            into[(size_t) i] = lookup (targets[i]);
    }

    // The fields are given by position: name, set-up, the two timed sides, repeats, tear-down,
    // result check, one left empty, and the printed figures. An empty pair of braces holds a place
    // and cannot be dropped.
    const bool rangeRegistered = benchcmp::add ({
        "device_target_range_cached_vs_uncached",
        [] { buildTargets(); },
        [] { lookUpAll (ranges().cached, [] (const juce::String& t) { return dawsession::deviceTargetRange (t); }); },
        [] { lookUpAll (ranges().uncached, [] (const juce::String& t) { return dawsession::deviceTargetRangeUncached (t); }); },
        9, {},
        []
        {
            auto& r = ranges();
            auto result = benchcmp::SameResult::agree().figure ("targets", r.targets.size());

            if (r.targets.size() != kDeviceParamClampCount * occurrences)
                return result.differ ("not every clamp-table field was looked up");

            // The ranges are compared exactly, with no tolerance, and the first target that
            // differs is named.
            for (size_t i = 0; i < r.cached.size(); ++i)
                if (r.cached[i] != r.uncached[i])
                    return result.differ ("the cache answered another range for " + r.targets[(int) i].toStdString());

            return result;
        },
        {},
        [] (double q, double p)
        {
            // Times arrive in milliseconds, hence the factor of a million: 0.4 ms over 400 targets
            // would print 1000 ns per lookup.
            const double n = ranges().targets.size();
            std::printf ("device_target_range.cached_ns_per_lookup %.2f\n", q * 1.0e6 / n);
            std::printf ("device_target_range.uncached_ns_per_lookup %.2f\n", p * 1.0e6 / n);
        } });

    //==============================================================================
    struct Writes
    {
        // The engine is declared before the edits so that it is destroyed after them.
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> undoable, plain;
        // The starting values cannot pass the check: -1 is not one action, and -1 and -2 differ,
        // so a side that never ran is noticed.
        int actionsLeft = -1;
        float undoableLast = -1.0f, plainLast = -2.0f;
    };

    Writes& world()
    {
        static Writes w;
        return w;
    }

    /** QTestGain's "Key mix", hosted first on the edit's track: a hosted parameter that
        keeps no value of its own in the edit. */
    te::AutomatableParameter& mixOf (te::Edit& edit)
    {
        // Both zero indices rely on oneTrackEdit(), which makes the track and inserts the plug-in
        // at the front.
        auto* plugin = te::getAudioTracks (edit)[0]->pluginList[0];

        for (auto* parameter : plugin->getAutomatableParameters())
            if (parameter->getParameterName() == "Key mix")
                return *parameter;

        throw std::runtime_error ("QTestGain has no \"Key mix\"");
    }

    // Needs world().engine to exist already. Each call loads its own plug-in instance, so the two
    // sides never write to the same parameter.
    std::unique_ptr<te::Edit> oneTrackEdit()
    {
        auto& engine = *world().engine;
        auto edit = te::Edit::createEdit ({ engine, te::Edit::createEmptyEditState ({ 1, 1 }), { 1, 1 } });
        edit->ensureNumberOfAudioTracks (1);

        juce::OwnedArray<juce::PluginDescription> found;
        const auto file = qtest::testPluginsDir().getChildFile ("QTestGain.vst3");

        // A missing VST3 format and a missing plug-in file both leave the list empty, and the test
        // below turns either into one error.
        if (auto* vst3 = engine.getPluginManager().findFormat ("VST3"))
            vst3->findAllTypesForFile (found, file.getFullPathName());

        if (found.isEmpty())
            throw std::runtime_error ("QTestGain is not built");

        auto plugin = edit->getPluginCache().createNewPlugin (te::ExternalPlugin::xmlTypeName, *found.getFirst());
        te::getAudioTracks (*edit)[0]->pluginList.insertPlugin (plugin, 0);
        // Called for its exception alone: a plug-in without the parameter fails during set-up and
        // not inside a timed side.
        mixOf (*edit);
        return edit;
    }

    // Values climb from 0 to 0.99 in steps of 0.01 and start over, so two writes in a row always
    // differ. The last write, i = 9999, leaves 0.99 on both sides.
    float valueAt (int i)   { return (float) (i % 100) / 100.0f; }

    const bool writesRegistered = benchcmp::add ({
        "hosted_param_undoable_x10000_vs_set_parameter",
        []
        {
            auto& w = world();
            // The engine is made once and shared by both edits, while the edits are new at every
            // set-up.
            if (w.engine == nullptr)
                w.engine = std::make_unique<te::Engine> ("QuorvelDeviceTargetsBench");
            w.undoable = oneTrackEdit();
            w.plain = oneTrackEdit();
        },
        []
        {
            auto& w = world();
            auto& um = w.undoable->getUndoManager();
            auto& mix = mixOf (*w.undoable);
            // Clearing the history and opening a transaction makes each run start from nothing.
            // The loop opens no further transaction, so the count read after it covers all 10 000
            // writes.
            um.clearUndoHistory();
            um.beginNewTransaction ("set plug-in param");

            for (int i = 0; i < writes; ++i)
                dawsession::setHostedParamUndoable (*w.undoable, mix, valueAt (i));

            w.actionsLeft = um.getNumActionsInCurrentTransaction();
            w.undoableLast = mix.getCurrentValue();
        },
        []
        {
            auto& w = world();
            auto& mix = mixOf (*w.plain);

            // The baseline makes the same sequence of values without touching the undo manager
            // itself.
            for (int i = 0; i < writes; ++i)
                mix.setParameter (valueAt (i), juce::sendNotification);

            w.plainLast = mix.getCurrentValue();
        },
        7,
        [] { world().undoable.reset(); world().plain.reset(); world().engine.reset(); },
        []
        {
            auto& w = world();
            auto r = benchcmp::SameResult::agree().figure ("actions_left", w.actionsLeft).figure ("last_value", w.undoableLast);

            // There is no return after a failure here, so a wrong action count and a wrong final
            // value can both be reported.
            if (w.actionsLeft != 1)
                r.differ ("the writes of one parameter did not collapse into one action");

            if (std::abs (w.undoableLast - w.plainLast) > 1.0e-6f)
                r.differ ("the two sides left the parameter at different values");

            return r;
        },
        {},
        [] (double q, double p)
        {
            // Milliseconds times 1000 are microseconds: 25 ms for the 10 000 writes prints 2.5 per
            // write.
            std::printf ("hosted_param_undoable.us_per_write %.4f\n", q * 1000.0 / writes);
            std::printf ("hosted_param_undoable.plain_us_per_set %.4f\n", p * 1000.0 / writes);
        } });
}
