// The engine facts the brain plans with, read from the edit and reported as co-edits where
// they differ from the brain's copy.
#include "daw/core/brain/EngineFacts.h"
#include "daw/core/brain/CoeditQueue.h"

#include "daw/app/StoredIds.h"
#include "daw/core/Session.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawEngineFacts.h"
#include "daw/session/DawTrackStemWindows.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/FolderTrack.h"
#include "engine/plugins/VCAPlugin.h"

#include <cmath>

namespace dawcore::enginefacts
{
namespace
{
    namespace te = tracktion::engine;
    using dawagent::EngineFacts;

    // The gain tolerance matches the two decimals factsCoedit writes: -3.004 dB goes out as
    // "-3.00", and the 0.004 difference from a copy read back is under 0.005, so it is not sent
    // again.
    bool factsSame (const EngineFacts& a, const EngineFacts& b)
    {
        return std::abs (a.vcaDb - b.vcaDb) < 0.005 && std::abs (a.delayMs - b.delayMs) < 0.05 && a.output == b.output
            && std::abs (a.clipAtS - b.clipAtS) < 0.0005 && std::abs (a.clipFromS - b.clipFromS) < 0.0005
            && std::abs (a.clipForS - b.clipForS) < 0.0005 && a.frozen == b.frozen
            && dawsession::clipWindowsSame (a.clips, b.clips);
    }

    // Empty facts are spelled out, so the brain is told of a value that was cleared: "master" for
    // the output, ":live" for not frozen, "-" for no clip windows.
    juce::String factsCoedit (const juce::String& stem, const EngineFacts& f)
    {
        const auto escaped = [] (const juce::String& t) { return juce::URL::addEscapeChars (t, true); };
        auto url = "/api/set_stem?stem=" + escaped (stem) + "&delay_ms=" + juce::String (f.delayMs, 2);

        // factsOf fills in only the delay for a return, so the other fields must not be sent as if
        // they had been read.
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
int report (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return 0;

    auto& s = session.mixResults();
    int queued = 0;

    // Until takeStripFacts has taken the brain's tempo map there is nothing to compare with, and
    // nothing is reported.
    if (s.brainTempoFactKnown)
    {
        if (const auto fact = dawsession::tempoMapFact (*edit); fact != s.brainTempoFact)
        {
            // Going through `carried` also makes the keyed duck hits stale, as they depend on the
            // tempo map.
            coedits::carried (session, "/api/set_tempo_map?" + fact);
            s.brainTempoFact = fact;
            ++queued;
        }
    }

    // Following no stems still answers the count, which is 1 when the tempo map was just reported.
    if (s.brainFacts.empty())
        return queued;

    for (auto* track : te::getAudioTracks (*edit))
    {
        const auto name = track->getName();
        const auto stored = s.brainFacts.find (name);

        // Only stems with an entry, made by `follow` or takeStripFacts, are compared.
        if (stored == s.brainFacts.end() || name.startsWith ("bus:"))
            continue;

        const auto now = factsOf (*track);

        // The copy stays untouched while the facts count as the same, so small steps add up: from
        // -3.000 dB, -3.003 is silent and -3.006 is reported.
        if (factsSame (now, stored->second))
            continue;

        coedits::carried (session, factsCoedit (name, now));
        // Updated on queueing, not on the brain's answer, so the next call does not queue the same
        // change again.
        stored->second = now;
        ++queued;
    }

    return queued;
}

void follow (Session& session, const juce::String& stem)
{
    // The new entry holds default facts, so the next `report` sends whatever differs from those.
    if (stem.isNotEmpty() && session.brainLink().stemFactsReported)
        session.mixResults().brainFacts.try_emplace (stem);
}

void takeStripFacts (Session& session, const juce::var& strip)
{
    auto& s = session.mixResults();

    if (s.tempoMapPending)
    {
        // Uses the map stored earlier with the mix result, not anything in `strip`.
        s.brainTempoFact = dawsession::tempoFactOf (s.brainTempoMap);
        s.brainTempoFactKnown = true;
    }

    s.tempoMapPending = false;

    if (auto* entries = strip.getDynamicObject())
    {
        for (const auto& p : entries->getProperties())
        {
            const auto stem = p.name.toString();

            if (p.value.hasProperty ("role"))
                s.stemRoles[stem] = p.value["role"].toString();

            // "delay_ms" marks an entry that carries facts. Without it the copy stays as it was;
            // with it every fact is replaced, and a missing number becomes 0.
            if (p.value.hasProperty ("delay_ms"))
            {
                auto& f = s.brainFacts[stem];
                f.vcaDb = p.value.getProperty ("vca_db", 0.0);
                f.delayMs = p.value.getProperty ("delay_ms", 0.0);
                f.output = p.value["output"].toString();
                f.clipAtS = p.value.getProperty ("clip_at_s", 0.0);
                f.clipFromS = p.value.getProperty ("clip_from_s", 0.0);
                f.clipForS = p.value.getProperty ("clip_for_s", 0.0);
                f.frozen = p.value["frozen"].toString();
                f.clips = p.value["clips"].toString();
            }
        }
    }

    // Must come last: it compares the edit with the copy just taken.
    report (session);
}

//==============================================================================
EngineFacts factsOf (te::AudioTrack& track)
{
    EngineFacts f;

    // Read before the return and bus exit below, since the delay is the one fact those tracks
    // report.
    if (auto* chain = track.pluginList.findFirstPluginOfType<te::DeviceChainPlugin>())
        f.delayMs = chain->getTrackDelayMs();

    const auto name = track.getName();

    if (name.startsWith ("return:") || name.startsWith ("bus:"))
        return f;

    // Only the direct parent folder's VCA counts; the gains of folders further out are not added.
    if (auto* folder = track.getParentFolderTrack())
        if (auto* vca = folder->getVCAPlugin())
            f.vcaDb = vca->getVolumeDb();

    f.output = outputAsBrainStores (track.state[storedids::outputTarget].toString());

    const auto window = dawsession::stemClipWindow (track);
    f.clipAtS = window.start;
    f.clipFromS = window.sourceStart;
    f.clipForS = window.length;

    // A track frozen itself names itself, and the walk along its outputs is skipped.
    if (track.isFrozen (te::FreezeType::anyFreeze))
    {
        f.frozen = name;
    }
    else
    {
        te::AudioTrack* at = &track;

        // Follows the outputs to the first group-frozen track: for "Kick" into "bus:Drums" into a
        // frozen "bus:Mix" the answer is "bus:Mix". The limit of 64 steps ends a walk round a
        // routing loop.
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

    // The window list replaces the single window. Zeroing the three numbers keeps them from
    // showing up as a difference when only the list counts.
    if (f.clips.isNotEmpty())
        f.clipAtS = f.clipFromS = f.clipForS = 0.0;

    return f;
}

juce::String outputAsBrainStores (const juce::String& target)
{
    if (target == "sends_only" || target.startsWith ("track:"))
        return target;

    // The particular device is dropped, so moving from one hardware output to another is no
    // difference to `report`.
    if (target.startsWith ("device:") || target.startsWith ("ext:"))
        return "ext";

    // Any other target ends up empty too, and factsCoedit writes that as "master".
    return {};
}
}
