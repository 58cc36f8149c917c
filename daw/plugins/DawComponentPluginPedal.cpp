#include "daw/window/DawComponent.h"

#include "daw/plugins/PluginGuard.h"
#include "daw/session/DawHealing.h"

void DawComponent::refreshPluginPedal()
{
    if (edit == nullptr)
        return;

    // The pedal names what is live now: a crash inside a hosted plug-in is pinned on it.
    dawguard::g_livePluginRegistry.set (windowId, dawsession::hostedExternalPluginNames (*edit));
    dawguard::g_livePluginRegistry.flush (dawguard::defaultPaths());
}
