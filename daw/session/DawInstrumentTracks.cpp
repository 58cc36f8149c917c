#include "daw/session/DawInstrumentTracks.h"

#include "daw/app/StoredIds.h"
#include "daw/instruments/SynthInit.h"
#include "daw/session/DawBlankTrack.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

namespace te = tracktion::engine;

te::AudioTrack* dawsession::addInstrumentTrack (te::Edit& edit, const juce::String& name, bool withSynth)
{
    auto* track = addBlankAudioTrack (edit, name, nullptr);

    if (track == nullptr)
        return nullptr;

    track->state.setProperty (storedids::trackKind, "midi", nullptr);

    if (withSynth)
        if (auto synth = newSynth (edit))
            track->pluginList.insertPlugin (synth, 0);

    return track;
}
