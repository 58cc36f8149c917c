// The session's entry in the plug-in crash guard's pedal: stamped before a load with what the
// file stores, refreshed after every change of hosted plug-ins, taken out when it leaves.
#include "daw/core/PluginPedal.h"
#include "daw/core/Session.h"
#include "daw/core/project/ChainHarvest.h"

#include "daw/plugins/PluginGuard.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawHealing.h"

#include "engine/model/Engine.h"

namespace te = tracktion::engine;

namespace dawcore
{
PluginPedal::~PluginPedal()
{
    leave();
}

void PluginPedal::stampBeforeLoad (te::Engine& engine, const juce::File& editFile, const juce::StringArray& alsoLive)
{
    auto names = dawsession::hostedPluginNamesInEditFile (engine, editFile);

    // Quarantined plug-ins will not load: a crash during the load is not theirs.
    if (auto* behaviour = dynamic_cast<dawsession::DawEngineBehaviour*> (&engine.getEngineBehaviour()))
        for (auto& name : behaviour->quarantined)
            names.removeString (name, true);

    for (auto& name : alsoLive)
        if (! names.contains (name))
            names.add (name);

    if (names.isEmpty())
        return;

    dawguard::g_livePluginRegistry.set (entryKey, names);
    dawguard::g_livePluginRegistry.flush (dawguard::defaultPaths());

    if (dawguard::g_preloadStampObserver)
        dawguard::g_preloadStampObserver (names);
}

void PluginPedal::refresh (te::Edit* edit)
{
    // The pedal names what is live now: a crash inside a hosted plug-in is pinned on it.
    dawguard::g_livePluginRegistry.set (entryKey, edit != nullptr ? dawsession::hostedExternalPluginNames (*edit) : juce::StringArray());
    dawguard::setActivePlugins (dawguard::g_livePluginRegistry.flush (dawguard::defaultPaths()));
}

void PluginPedal::leave()
{
    dawguard::g_livePluginRegistry.remove (entryKey);
    dawguard::setActivePlugins (dawguard::g_livePluginRegistry.flush (dawguard::defaultPaths()));
}

void followHostedChange (Session& session)
{
    chainharvest::syncRackNodes (session);
    session.pluginPedal().refresh (session.edit());
}
}
