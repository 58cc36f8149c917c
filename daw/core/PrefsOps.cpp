// The preferences on a session: storing the live record, applying what of it belongs to the
// session (the recording settings, the undo depth), the folder for new projects and the
// audio device's round trip as the audio page shows it.
#include "daw/core/PrefsOps.h"

#include "daw/app/Prefs.h"
#include "daw/core/ChannelOps.h"
#include "daw/core/Session.h"
#include "daw/core/brain/ModelChoice.h"
#include "daw/session/DawSessionDevices.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/Edit.h"

#include <limits>

namespace dawcore::prefsops
{
void storeLive()
{
    auto& live = dawprefs::live();
    live = dawprefs::clamped (live);
    dawprefs::save (dawprefs::defaultPrefsFile(), live);
}

bool applyToSession (Session& session)
{
    const auto& prefs = dawprefs::live();
    // While a take runs the recording settings wait: the take's look applies them as it ends
    // (sessionticks::takeSteps).
    const bool recordNow = ! channelops::takeInProgress (session);

    if (recordNow)
        applyRecordSettings (session);
    else
        session.takeLook().recordPrefsOwed = true;

    if (auto* edit = session.edit())
    {
        constexpr int all = std::numeric_limits<int>::max();

        if (prefs.undoTransactions < 1)
            edit->getUndoManager().setMaxNumberOfStoredUnits (all, all);
        else
            edit->getUndoManager().setMaxNumberOfStoredUnits (1, prefs.undoTransactions);
    }

    modelchoice::reload (session);
    return recordNow;
}

void applyRecordSettings (Session& session)
{
    dawsession::applyRecordPrefs (session.engine());
}

void newProjectsIn (Session& session, const juce::File& folder)
{
    dawprefs::live().projectFolder = folder.getFullPathName();
    storeLive();
    session.host().status ("new projects will be created in " + folder.getFullPathName());
}

juce::String roundTripSummary (tracktion::engine::Engine& engine)
{
    auto* device = engine.getDeviceManager().getCurrentAudioDevice();

    if (device == nullptr || ! (device->getCurrentSampleRate() > 0.0))
        return {};

    const auto rate = device->getCurrentSampleRate();
    const auto inMs = device->getInputLatencyInSamples() * 1000.0 / rate;
    const auto outMs = device->getOutputLatencyInSamples() * 1000.0 / rate;
    return "latency in " + juce::String (inMs, 1) + " ms / out " + juce::String (outMs, 1) + " ms (round-trip "
           + juce::String (inMs + outMs, 1) + " ms)";
}
}
