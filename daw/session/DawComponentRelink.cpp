// The window's part of relinking missing media: the relink as one step of the edit, the
// track views rebuilt, and stems that now play from outside the project registered with
// the brain.
#include "daw/window/DawComponent.h"

#include "daw/export/DawMissingMedia.h"
#include "daw/session/DawRelink.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"

namespace te = tracktion::engine;

int DawComponent::relinkMissing (const juce::File& chosenFolder, int* ambiguous)
{
    if (edit == nullptr)
        return 0;

    const int relinked = dawsession::relinkMissingMedia (*edit, chosenFolder, projectFolder, ambiguous);

    if (relinked <= 0)
        return relinked;

    buildTrackUI();
    repaint();

    // A lane whose audio now lies outside the project is registered from there (once).
    for (auto* track : te::getAudioTracks (*edit))
    {
        const auto name = track->getName();

        if (name.startsWith ("bus:") || name.startsWith ("return:") || projectFolder.getChildFile (name + ".wav").existsAsFile())
            continue;

        for (auto* clip : track->getClips())
        {
            auto* wave = dynamic_cast<te::WaveAudioClip*> (clip);
            const auto file = wave != nullptr ? wave->getOriginalFile() : juce::File();

            if (file.existsAsFile() && ! file.isAChildOf (projectFolder))
            {
                enqueueRegister (file.getFullPathName(), name, {}, {}, false, false, 0.0);
                break;
            }
        }
    }

    return relinked;
}
