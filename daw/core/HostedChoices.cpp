// What the device dock offers of a channel's hosted plug-in: its programs and the tracks its
// side-chain may come from.
#include "daw/core/HostedChoices.h"
#include "daw/core/TrackIndex.h"
#include "daw/core/VarObjects.h"

#include "daw/snapshot/SnapshotHosted.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/ExternalPlugin.h"

namespace te = tracktion::engine;

namespace hosted_choices_detail
{
    /** The hosted plug-in at that index of the channel's plug-in list, or none. */
    te::ExternalPlugin* hostedAt (const dawcore::TrackIndex* tracks, const juce::String& channel, int index)
    {
        // Without a track index there is no lookup at all, so a null index ends in the same null
        // result as an unknown channel.
        auto* track = tracks != nullptr ? tracks->channelById (channel) : nullptr;

        // Accepts 0 up to size - 1: with three plug-ins on the list, 2 passes while 3 and -1
        // return null before the list is touched.
        if (track == nullptr || ! juce::isPositiveAndBelow (index, track->pluginList.size()))
            return nullptr;

        // A valid index may also hold a built-in device; the cast turns that into null, so callers
        // need one test for every kind of miss.
        return dynamic_cast<te::ExternalPlugin*> (track->pluginList[index]);
    }
}

namespace dawcore::hostedchoices
{
juce::var programsOf (const TrackIndex* tracks, const juce::String& channel, int index)
{
    using namespace hosted_choices_detail;
    auto* hosted = hostedAt (tracks, channel, index);

    // "programs" stays an array here, so a reader can loop over it without a test, and -1 cannot
    // be mistaken for program 0.
    if (hosted == nullptr)
        return objectOf ({ { "programs", juce::Array<juce::var>() }, { "current", -1 } });

    juce::Array<juce::var> names;

    for (const auto& name : dawsession::hostedPrograms (*hosted, programsListed))
        names.add (name);

    return objectOf ({ { "programs", names }, { "current", hosted->getCurrentProgram() } });
}

juce::var sidechainOf (const TrackIndex* tracks, const juce::String& channel, int index)
{
    using namespace hosted_choices_detail;
    auto* hosted = hostedAt (tracks, channel, index);
    auto* edit = tracks != nullptr ? tracks->edit() : nullptr;

    if (hosted == nullptr || edit == nullptr)
        return objectOf ({ { "can", false }, { "current", juce::String() }, { "sources", juce::Array<juce::var>() } });

    juce::Array<juce::var> sources;

    for (auto* track : te::getAudioTracks (*edit))
    {
        const auto name = track->getName();

        // A source is chosen by name, so the name has to lead back to this very track. Of two
        // tracks that share a name, the one the lookup does not return is left out. The channel
        // itself drops out by the name comparison.
        if (name != channel && tracks->trackById (name) == track)
            sources.add (name);
    }

    return objectOf ({ { "can", hosted->canSidechain() }, { "current", hosted->getSidechainSourceName() }, { "sources", sources } });
}
}
