// A project's session going behind another project's and coming back: the engine settings'
// store, the brain's flush, the transport and the devices, and what other sessions changed
// meanwhile (the plug-in quarantine, the samples' drives).
#include "daw/core/project/Foreground.h"

#include "daw/core/HostedPlugins.h"
#include "daw/core/ProjectOps.h"
#include "daw/core/RemoteMcp.h"
#include "daw/core/Session.h"
#include "daw/core/project/ChainHarvest.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/remote/OscBridge.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/EngineSettings.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace foreground_detail
{
    void storeInBackground (te::Engine& engine, bool behind)
    {
        if (auto* store = dynamic_cast<dawsession::EngineSettings*> (&engine.getPropertyStorage()))
            store->inBackground.store (behind);
    }

    /** The names of `from` that `other` lacks, compared without regard to case. */
    juce::StringArray namesMissingFrom (const juce::StringArray& from, const juce::StringArray& other)
    {
        juce::StringArray missing;

        for (const auto& name : from)
            if (! other.contains (name, true))
                missing.addIfNotAlreadyThere (name, true);

        return missing;
    }
}

namespace dawcore
{
namespace foreground
{
void leave (Session& session)
{
    auto& engine = session.engine();
    foreground_detail::storeInBackground (engine, true);

    // What the brain has not heard yet goes now.
    projectops::kickCoeditFlush (session);

    // Nothing plays behind: the transport stops (keeping any take) and the device closes.
    if (auto* edit = session.edit())
    {
        auto& transport = edit->getTransport();
        transport.stop (false, false, true);
        transport.freePlaybackContext();
    }

    // The devices closed here are no change for the session's watch to report.
    session.audioWatch().closedForBackground = true;
    engine.getDeviceManager().closeDevices();
}

juce::String enter (Session& session, bool inputs)
{
    auto& engine = session.engine();
    foreground_detail::storeInBackground (engine, false);

    // Inputs only when they had been opened for recording.
    auto& devices = engine.getDeviceManager();
    devices.initialise (inputs ? 64 : 0, 2);

    if (! inputs)
        dawsession::keepOutputOnly (engine);

    auto* device = devices.getCurrentAudioDevice();
    const auto name = device != nullptr ? device->getName() : juce::String();

    // A new playback context on the device, unless a render (a freeze) holds the edit.
    if (auto* edit = session.edit(); edit != nullptr && edit->getNumRendersInProgress() <= 0)
        edit->getTransport().ensureContextAllocated (true);

    // The MIDI devices, and what other sessions stored in the engine settings.
    devices.rescanMidiDeviceList();
    dawsession::rereadEngineSettings (engine);

    // The device opened here is no change to report: it is taken as the one known, and the
    // watch looks again; none at all is said.
    auto& watch = session.audioWatch();
    watch.closedForBackground = false;
    watch.deviceSig = audiowatch::deviceSignature (engine);
    watch.deviceName = name;

    if (name.isEmpty())
        session.audioDeviceDead();

    return name;
}

void takeUpChanges (Session& session)
{
    syncQuarantine (session);
    session.mediaWatch().sampleRetryOwed = true;
}

bool syncQuarantine (Session& session)
{
    auto* behaviour = dynamic_cast<dawsession::DawEngineBehaviour*> (&session.engine().getEngineBehaviour());

    if (behaviour == nullptr)
        return false;

    const auto before = behaviour->quarantined;
    behaviour->quarantined = dawguard::loadQuarantine (dawguard::defaultPaths());

    const auto added = foreground_detail::namesMissingFrom (behaviour->quarantined, before);
    const auto lifted = foreground_detail::namesMissingFrom (before, behaviour->quarantined);

    if (added.isEmpty() && lifted.isEmpty())
        return false;

    // Marks made to follow another session are no step of this edit's undo history.
    if (auto* edit = session.edit())
    {
        for (const auto& name : added)
            hostedplugins::quarantineInEdit (*edit, name, nullptr);

        for (const auto& name : lifted)
            hostedplugins::trustInEdit (*edit, name, nullptr);
    }

    chainharvest::syncRackNodes (session);
    session.pluginPedal().refresh (session.edit());
    session.host().snapshotOwed (false);
    return true;
}

void freeRemotes (Session& session)
{
    if (auto& osc = session.oscBridge(); osc != nullptr)
        osc->stop();

    session.remoteMcp().stop (false);
}

void takeRemotesBack (Session& session)
{
    if (! session.applyOsc())
        session.host().status (session.oscInUseText ("for now"));

    session.remoteMcp().resume();
}
}
}
