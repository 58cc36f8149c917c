// The session window's instruments from the chain views and drops: swapping a track's
// instrument, focusing the track and bringing the new instrument into view.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/DeviceDrop.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/session/DawTrackKinds.h"

void DawComponent::setInstrumentOnTrack (const juce::String& track, const juce::String& kind)
{
    // A kit put on from the window starts with the stock kit, so it sounds at once.
    const auto reply = invokeChecked (dawcmd::idForKey ("track.set_instrument"), dawcore::devicedrop::instrumentArgs (track, kind));

    if (reply.isObject() && (bool) reply.getProperty ("ok", false))
    {
        // The track becomes the only selected one and takes the focus, so the dock shows it.
        selectNode (track);

        if (auto* audioTrack = trackById (track))
            showAddedInstrument (*audioTrack, kind);

        auto named = dawsession::instrumentKindLabel (kind);

        if (kind == "sampler")
            named << juce::String::fromUTF8 (" \xe2\x80\x94 drop a sample onto it");

        setStatus (track + ": " + named);
    }

    if (deviceView != nullptr)
        deviceView->scheduleRebuild();
}
