#pragma once

// The rig the chain view's benchmarks stand on: an engine and an edit of their own, a
// prepared chain plug-in playing a chain, the window's monitor host bound to it and a view.

#include "daw/devices/DawMonitorHost.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/session/DawNativeNodes.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace chainviewbench
{
    /** The mean of times in ms; 0 for none. */
    inline double meanOf (const std::vector<double>& v)
    {
        return v.empty() ? 0.0 : std::accumulate (v.begin(), v.end(), 0.0) / (double) v.size();
    }

    /** The 99th percentile of times in ms; 0 for none. */
    inline double p99Of (std::vector<double> v)
    {
        if (v.empty())
            return 0.0;

        std::sort (v.begin(), v.end());
        return v[(size_t) std::min<double> ((double) v.size() - 1.0, std::ceil (0.99 * (double) v.size()) - 1.0)];
    }

    /** A chain at the 128-entry cap that shows 30 device boxes (every type with knobs, several
        twice), the other entries faders that show none. */
    inline juce::var capChainOf30Boxes()
    {
        static const char* const kinds[] = { "comp", "limiter", "saturation", "tilt", "clip", "width", "utility", "mb_comp", "ott",
                                              "overdrive", "chorus", "flanger", "auto_filter", "transient", "deess", "gate", "duck",
                                              "comp", "gate", "tilt", "utility", "chorus", "transient", "clip", "overdrive", "flanger",
                                              "saturation", "auto_filter", "ott", "mb_comp" };
        juce::Array<juce::var> entries;

        for (int i = 0; i < 128; ++i)
        {
            auto* e = new juce::DynamicObject();
            const bool device = i % 4 == 1 && i / 4 < 30;
            e->setProperty ("type", device ? kinds[i / 4] : "gain");
            e->setProperty ("uid", "u" + juce::String (i));
            entries.add (juce::var (e));
        }

        auto* c = new juce::DynamicObject();
        c->setProperty ("entries", entries);
        return juce::var (c);
    }

    struct Rig
    {
        std::unique_ptr<tracktion::engine::Engine> engine;
        std::unique_ptr<tracktion::engine::Edit> edit;
        tracktion::engine::Plugin::Ptr plugin;
        std::unique_ptr<DawMonitorHost> host;
        std::unique_ptr<DeviceChainView> view;

        virtual ~Rig()
        {
            view.reset();
            host.reset();

            if (plugin != nullptr && plugin->isInitialised())
                plugin->baseClassDeinitialise();
        }

        tracktion::engine::DeviceChainPlugin& chainPlugin()    { return dynamic_cast<tracktion::engine::DeviceChainPlugin&> (*plugin); }

        /** Makes the engine, the edit and the plug-in (playing `chain`), the host and the view. */
        void start (const char* storageName, const juce::var& chain)
        {
            namespace te = tracktion::engine;
            juce::MessageManager::getInstance();
            engine = std::make_unique<te::Engine> (std::make_unique<te::PropertyStorage> (storageName), nullptr, nullptr);
            dawsession::registerNativeNodes (*engine);
            edit = te::Edit::createEdit ({ *engine, {}, te::ProjectItemID (1, 1) });
            plugin = edit->getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {});
            plugin->baseClassInitialise ({ te::TimePosition(), 48000.0, 256 });
            chainPlugin().setChainStep (chain);
            host = std::make_unique<DawMonitorHost>();
            host->setNode (&chainPlugin());
            view = std::make_unique<DeviceChainView> (*host);
            view->nodeId = "Vox";
        }
    };
}
