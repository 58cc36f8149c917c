// The tracks the engineer panel offers for mentions, the fold signature the session timer
// and the view restore compare, and the colour every view shows for a track.
#include "daw/window/DawComponent.h"
#include "daw/snapshot/ArrangeRows.h"

#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/look/PelPalette.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"

namespace te = tracktion::engine;

void DawComponent::rebuildConsoleTracks()
{
    constexpr int mostOffered = 12;
    knownTracks.clearQuick();

    if (edit != nullptr)
    {
        for (auto* track : te::getAudioTracks (*edit))
        {
            if (knownTracks.size() >= mostOffered)
                break;

            const auto name = track->getName();

            if (name.startsWith ("bus:") || name.startsWith ("return:") || name == "sink:null")
                continue;

            knownTracks.add ({ name, effectiveTrackColour (name) });
        }
    }

    if (engineerPanel != nullptr)
        engineerPanel->setTracks (knownTracks);
}

juce::String DawComponent::foldSignature() const
{
    return foldedGroups.joinIntoString ("\n") + "\n--\n"
         + (deviceView != nullptr ? deviceView->foldedDevices.joinIntoString ("\n") : juce::String());
}

juce::Colour DawComponent::effectiveTrackColour (const juce::String& name) const
{
    auto* track = edit != nullptr ? trackByExactName (name) : nullptr;

    if (track == nullptr)
        return PelPalette::textDim;

    // An unstamped track shows its palette colour by ordinal, as its lane and strip do.
    return track->getColour().isTransparent() ? PelPalette::trackColour (dawsession::trackColourOrdinal (*edit, *track))
                                              : track->getColour();
}
