// Every time edit takes fresh censuses of all automatable engine parameters. On an edit of
// 50 tracks × 10 plug-ins × 400 parameters with long curves (500 points, one a second) on
// one parameter in a hundred: one paste time and one duplicate time, each against one census, and the census
// against a bare walk over the same plug-ins' parameter lists.
#include "bench/Compare.h"
#include "daw/session/DawAutomationRegions.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/LaneLayout.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginManager.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/automation/AutomationIdentifiers.h"

#include <stdexcept>

namespace tracktion::engine
{
    /** An engine plug-in that only exposes many automatable parameters. */
    class ManyParamsBenchPlugin : public Plugin
    {
    public:
        explicit ManyParamsBenchPlugin (PluginCreationInfo info) : Plugin (info)
        {
            for (int i = 0; i < 400; ++i)   // automation_census_bench::paramsPerPlugin
                addParam ("p" + juce::String (i), "Param " + juce::String (i), { 0.0f, 1.0f });
        }

        static constexpr const char* xmlTypeName = "qorBenchManyParams";
        juce::String getName() const override       { return "Many"; }
        juce::String getPluginType() override       { return xmlTypeName; }
    };
}

namespace automation_census_bench
{
    namespace te = tracktion::engine;

    constexpr int numTracks = 50, pluginsPerTrack = 10, paramsPerPlugin = 400, curvePoints = 500;

    struct World
    {
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        LaneLayout layout;
        std::unique_ptr<ArrangeView> view;
        size_t censusSize = 0, bareSize = 0;
    };

    World& world()
    {
        static World w;
        return w;
    }

    void build()
    {
        auto& w = world();
        w.view.reset();
        w.edit.reset();

        if (w.engine == nullptr)
        {
            w.engine = std::make_unique<te::Engine> ("QuorvelCensusBench");
            w.engine->getPluginManager().createBuiltInType<te::ManyParamsBenchPlugin>();
        }

        w.edit = te::Edit::createEdit ({ *w.engine, te::Edit::createEmptyEditState ({ 1, 1 }), { 1, 1 } });
        w.edit->ensureNumberOfAudioTracks (numTracks);
        int counter = 0;

        // Each plug-in's state is written whole, curves included, so that every curve reads
        // its points once.
        for (auto* track : te::getAudioTracks (*w.edit))
            for (int p = 0; p < pluginsPerTrack; ++p)
            {
                juce::ValueTree state (te::IDs::PLUGIN);
                state.setProperty (te::IDs::type, te::ManyParamsBenchPlugin::xmlTypeName, nullptr);

                for (int i = 0; i < paramsPerPlugin; ++i)
                {
                    if (counter++ % 100 != 0)
                        continue;

                    juce::ValueTree curve (te::IDs::pluginCurve);
                    curve.setProperty (te::IDs::curveParamID, "p" + juce::String (i), nullptr);

                    for (int k = 0; k < curvePoints; ++k)
                    {
                        juce::ValueTree point (te::modelids::POINT);
                        point.setProperty (te::modelids::time, k * 1.0, nullptr);
                        point.setProperty (te::modelids::value, (float) (k % 10) / 10.0f, nullptr);
                        point.setProperty (te::modelids::curve, 0.0f, nullptr);
                        curve.appendChild (point, nullptr);
                    }

                    state.appendChild (curve, nullptr);
                }

                if (track->pluginList.insertPlugin (state, -1) == nullptr)
                    throw std::runtime_error ("the benchmark plug-in type is not registered");
            }

        w.view = std::make_unique<ArrangeView> (*w.edit, juce::StringArray(), w.layout);
    }

    size_t bareWalk (te::Edit& edit)
    {
        size_t n = 0;

        for (auto* track : te::getAudioTracks (edit))
            for (auto* plugin : track->pluginList)
                for (auto* param : plugin->getAutomatableParameters())
                    n += param != nullptr ? 1 : 0;

        return n;
    }

    const bool censusRegistered = benchcmp::add ({
        "automation_census_50x10x400_vs_bare_walk",
        [] { build(); },
        [] { world().censusSize = dawsession::everyEngineCurveParam (*world().edit, true).size(); },
        [] { world().bareSize = bareWalk (*world().edit); },
        5,
        {},
        []
        {
            // Both sides see the same plug-ins: the census lists the curves with points among them.
            auto& w = world();
            const auto all = dawsession::everyEngineCurveParam (*w.edit, false).size();
            auto r = all == w.bareSize ? benchcmp::SameResult::agree() : benchcmp::SameResult().differ ("census and walk disagree");
            return r.figure ("parameters", (double) all).figure ("curves", (double) w.censusSize);
        } });

    double timeOf (const std::function<void()>& edit)
    {
        return benchcmp::medianMs (edit, 1, false);
    }

    const bool editsRegistered = benchcmp::add ({
        "automation_paste_time_vs_census",
        [] { build(); world().view->copyTimeRange (100.0, 110.0); },
        // Each paste inserts the same 10 s again: the censuses it takes stay the same size.
        [] { world().view->pasteTimeAt (200.0); },
        [] { dawsession::everyEngineCurveParam (*world().edit, true); },
        3,
        {},
        {},
        "an edit against a census of the same edit: no peer result to compare",
        [] (double, double)
        {
            build();
            const double duplicateMs = timeOf ([] { world().view->duplicateTimeRange (100.0, 110.0); });
            build();
            const double censusMs = timeOf ([] { dawsession::everyEngineCurveParam (*world().edit, true); });
            std::printf ("automation_duplicate_time_ms %.3f\nautomation_duplicate_time_vs_census %.3f\n", duplicateMs,
                         censusMs > 0 ? duplicateMs / censusMs : 0.0);
        } });
}
