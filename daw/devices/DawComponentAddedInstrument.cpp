// Bringing a newly added instrument into view: the dock opens on it, with the drum rack or
// the sampler's editor for those two.
#include "daw/window/DawComponent.h"

#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "daw/instruments/SimplerPlugin.h"

void DawComponent::showAddedInstrument (tracktion::engine::AudioTrack& track, const juce::String& instrument)
{
    dockShown = true;

    if (instrument == "drums")
        openDrumRack (track);
    else if (instrument == "sampler")
        if (auto* sampler = dynamic_cast<tracktion::engine::SimplerPlugin*> (dawsession::trackInstrument (track)))
            openSimplerEditor (&track, sampler, -1);

    updateView();
}
