// The engine facts the brain plans with (tempo map, track delay, VCA gain, output, clip
// windows, what freezes a stem) compared with the brain's copy and reported as co-edits.

#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawEngineFacts.h"
#include "daw/session/DawTrackStemWindows.h"
#include "daw/window/DawComponent.h"
#include "engine/model/FolderTrack.h"
#include "engine/plugins/VCAPlugin.h"

namespace engine_facts_window_detail
{
    bool factsSame (const DawComponent::EngineFacts& a, const DawComponent::EngineFacts& b)
    {
        return std::abs (a.vcaDb - b.vcaDb) < 0.005 && std::abs (a.delayMs - b.delayMs) < 0.05 && a.output == b.output
            && std::abs (a.clipAtS - b.clipAtS) < 0.0005 && std::abs (a.clipFromS - b.clipFromS) < 0.0005
            && std::abs (a.clipForS - b.clipForS) < 0.0005 && a.frozen == b.frozen
            && dawsession::clipWindowsSame (a.clips, b.clips);
    }

    juce::String factsCoedit (const juce::String& stem, const DawComponent::EngineFacts& f)
    {
        const auto escaped = [] (const juce::String& t) { return juce::URL::addEscapeChars (t, true); };
        auto url = "/api/set_stem?stem=" + escaped (stem) + "&delay_ms=" + juce::String (f.delayMs, 2);

        if (stem.startsWith ("return:"))
            return url;

        return url + "&vca_db=" + juce::String (f.vcaDb, 2)
             + "&output=" + (f.output.isNotEmpty() ? escaped (f.output) : juce::String ("master"))
             + "&clip_at_s=" + juce::String (f.clipAtS, 4) + "&clip_from_s=" + juce::String (f.clipFromS, 4)
             + "&clip_for_s=" + juce::String (f.clipForS, 4)
             + "&frozen=" + escaped (f.frozen.isNotEmpty() ? f.frozen : juce::String (":live"))
             + "&clips=" + (f.clips.isNotEmpty() ? escaped (f.clips) : juce::String ("-"));
    }
}

//==============================================================================
int DawComponent::noteEngineFacts()
{
    using namespace engine_facts_window_detail;

    if (edit == nullptr)
        return 0;

    int queued = 0;

    if (brainTempoFactKnown)
    {
        if (const auto fact = dawsession::tempoMapFact (*edit); fact != brainTempoFact)
        {
            queueCoedit ("/api/set_tempo_map?" + fact, false);
            brainTempoFact = fact;
            ++queued;
        }
    }

    if (brainFacts.empty())
        return queued;

    for (auto* track : tracktion::engine::getAudioTracks (*edit))
    {
        const auto name = track->getName();
        const auto stored = brainFacts.find (name);

        if (stored == brainFacts.end() || name.startsWith ("bus:"))
            continue;

        const auto now = engineFactsOf (*track);

        if (factsSame (now, stored->second))
            continue;

        queueCoedit (factsCoedit (name, now), false);
        stored->second = now;
        ++queued;
    }

    return queued;
}

DawComponent::EngineFacts DawComponent::engineFactsOf (tracktion::engine::AudioTrack& track) const
{
    namespace te = tracktion::engine;
    EngineFacts f;

    if (auto* chain = track.pluginList.findFirstPluginOfType<te::DeviceChainPlugin>())
        f.delayMs = chain->getTrackDelayMs();

    const auto name = track.getName();

    if (name.startsWith ("return:") || name.startsWith ("bus:"))
        return f;

    if (auto* folder = track.getParentFolderTrack())
        if (auto* vca = folder->getVCAPlugin())
            f.vcaDb = vca->getVolumeDb();

    f.output = outputAsBrainStores (track.state[storedids::outputTarget].toString());

    const auto window = dawsession::stemClipWindow (track);
    f.clipAtS = window.start;
    f.clipFromS = window.sourceStart;
    f.clipForS = window.length;

    if (track.isFrozen (te::FreezeType::anyFreeze))
    {
        f.frozen = name;
    }
    else
    {
        te::AudioTrack* at = &track;

        for (int step = 0; step < 64; ++step)
        {
            auto* next = at->getOutput().getDestinationTrack();

            if (next == nullptr || next == at)
                break;

            if (next->isFrozen (te::FreezeType::groupFreeze))
            {
                f.frozen = next->getName();
                break;
            }

            at = next;
        }
    }

    f.clips = dawsession::stemClipWindows (track);

    if (f.clips.isNotEmpty())
        f.clipAtS = f.clipFromS = f.clipForS = 0.0;

    return f;
}

juce::String DawComponent::outputAsBrainStores (const juce::String& target)
{
    if (target == "sends_only" || target.startsWith ("track:"))
        return target;

    if (target.startsWith ("device:") || target.startsWith ("ext:"))
        return "ext";

    return {};
}

