// The session window's instruments from the chain views and drops: swapping a track's
// instrument, focusing the track and bringing the new instrument into view.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/chainview/DeviceChainView.h"

void DawComponent::setInstrumentOnTrack (const juce::String& track, const juce::String& kind)
{
    auto* args = new juce::DynamicObject();
    args->setProperty ("track", track);
    args->setProperty ("instrument", kind);
    const auto reply = invokeChecked (dawcmd::idForKey ("track.set_instrument"), juce::var (args));

    if (reply.isObject() && (bool) reply.getProperty ("ok", false))
    {
        // The track becomes the only selected one and takes the focus, so the dock shows it.
        selectNode (track);

        if (auto* audioTrack = trackById (track))
            showAddedInstrument (*audioTrack, kind);

        const juce::String named = kind == "drums"   ? juce::String ("Drum Kit")
                                 : kind == "sampler" ? juce::String::fromUTF8 ("Sampler \xe2\x80\x94 drop a sample onto it")
                                                     : juce::String ("Synth (4OSC)");
        setStatus (track + ": " + named);
    }

    if (deviceView != nullptr)
        deviceView->scheduleRebuild();
}
