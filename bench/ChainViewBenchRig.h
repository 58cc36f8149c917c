#pragma once

// The rig the chain view's benchmarks stand on: an engine and an edit of their own, a
// prepared chain plug-in playing a chain, the window's monitor host bound to it and a view.

#include "daw/devices/DawMonitorHost.h"
#include "daw/devices/MonitorChainPlugin.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/session/DawNativeNodes.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"

namespace chainviewbench
{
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

        tracktion::engine::MonitorChainPlugin& chainPlugin()    { return dynamic_cast<tracktion::engine::MonitorChainPlugin&> (*plugin); }

        /** Makes the engine, the edit and the plug-in (playing `chain`), the host and the view. */
        void start (const char* storageName, const juce::var& chain)
        {
            namespace te = tracktion::engine;
            juce::MessageManager::getInstance();
            engine = std::make_unique<te::Engine> (std::make_unique<te::PropertyStorage> (storageName), nullptr, nullptr);
            dawsession::registerNativeNodes (*engine);
            edit = te::Edit::createEdit ({ *engine, {}, te::ProjectItemID (1, 1) });
            plugin = edit->getPluginCache().createNewPlugin (te::MonitorChainPlugin::xmlTypeName, {});
            plugin->baseClassInitialise ({ te::TimePosition(), 48000.0, 256 });
            chainPlugin().setChainStep (chain);
            host = std::make_unique<DawMonitorHost>();
            host->setNode (&chainPlugin());
            view = std::make_unique<DeviceChainView> (*host);
            view->nodeId = "Vox";
        }
    };
}
