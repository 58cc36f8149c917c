/*
 * Answers the engine's policy questions about plug-in loading, muted tracks and sends, automation
 * under tempo changes, and clip and processing defaults. Most answers are worked out at each call
 * from the edit, the live preferences and two atomic members, the return-solo flag and the count
 * of detached renders. Two are remembered instead: the quarantine list until its next refresh, and
 * the read-ahead choice for the whole process.
 */
#include "DawEngineBehaviour.h"

#include "daw/app/Prefs.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "engine/io/OutsideText.h"

namespace te = tracktion::engine;

namespace dawsession
{

namespace daw_engine_behaviour_detail
{
    /** The first return plug-in of a track's plug-in list, or null. */
    te::AuxReturnPlugin* firstReturn (te::AudioTrack& t)
    {
        for (auto* p : t.pluginList.getPlugins())
            if (auto* r = dynamic_cast<te::AuxReturnPlugin*> (p))
                return r;
        return nullptr;
    }

    /** The last audio track (in track order) whose plug-in list holds an instance of the rack type. */
    te::Track* lastTrackHostingRack (te::Edit& edit, const te::RackType::Ptr& type)
    {
        // There is no early exit, so when several tracks host the rack the last one wins.
        te::Track* found = nullptr;

        for (auto* t : te::getAudioTracks (edit))
            for (auto* p : t->pluginList.getPlugins())
                if (auto* rack = dynamic_cast<te::RackInstance*> (p); rack != nullptr && rack->getRackType() == type)
                    found = t;

        return found;
    }

    // One clip with a sync type other than absolute is enough; an empty list answers false.
    bool anyFollowsBeats (const juce::Array<te::Clip*>& clips)
    {
        for (auto* c : clips)
            if (c->getSyncType() != te::Clip::syncAbsolute)
                return true;
        return false;
    }

    /** Whether the variable asks for read-ahead; read once per process. */
    bool readAheadWanted()
    {
        // The static is set at the first question, so a later change to the variable has no
        // effect.
        static const bool wanted = tracktion::engine::environmentText ("QUORVEL_STRETCH_READAHEAD", "0") == "1";
        return wanted;
    }
}

DawEngineBehaviour::DawEngineBehaviour()
{
    refreshQuarantine (dawguard::defaultPaths());
}

DawEngineBehaviour::~DawEngineBehaviour() = default;

void DawEngineBehaviour::refreshQuarantine (const dawguard::GuardPaths& paths)
{
    // Replaces the whole list, so names lifted from quarantine load again.
    quarantined = dawguard::loadQuarantine (paths);
}

bool DawEngineBehaviour::shouldLoadPlugin (const juce::PluginDescription& d)
{
    return ! quarantined.contains (d.name, true);
}

bool DawEngineBehaviour::shouldProcessAuxSendWhenTrackIsMuted (te::AuxSendPlugin& send)
{
    auto* track = dynamic_cast<te::AudioTrack*> (send.getOwnerTrack());

    if (track == nullptr)
        return true;

    bool anyReturnSoloed = false, matched = false;

    for (auto* t : te::getAudioTracks (send.edit))
    {
        // A return counts by its name prefix and its own solo state.
        if (! t->getName().startsWith ("return:") || ! t->isSolo (false))
            continue;

        anyReturnSoloed = true;

        // Only the track's first return plug-in is compared. With a return on bus 2 soloed, sends
        // to bus 2 match and sends to bus 3 do not.
        if (auto* r = daw_engine_behaviour_detail::firstReturn (*t); r != nullptr && r->getBusNumber() == send.getBusNumber())
            matched = true;
    }

    // While a return is soloed this alone decides: the send runs if it feeds a soloed return and
    // its track is not muted.
    if (anyReturnSoloed)
        return matched && ! track->isMuted (true);

    return ! track->processAudioNodesWhileMuted();
}

std::optional<float> DawEngineBehaviour::getAuxSendGainTrim (te::AuxSendPlugin& send)
{
    auto* track = dynamic_cast<te::AudioTrack*> (send.getOwnerTrack());

    if (track == nullptr)
        return std::nullopt;

    // Holds the nearest device chain met so far in list order. With two chains before the send,
    // the second one gives the trim.
    te::DeviceChainPlugin* chain = nullptr;

    for (auto* p : track->pluginList.getPlugins())
    {
        // If the nearest chain is disabled there is no trim, even when an enabled one stands
        // before it.
        if (p == &send)
            return chain != nullptr && chain->isEnabled() ? std::optional<float> (chain->sendGainTrim->load())
                                                          : std::nullopt;

        // A volume plug-in ahead of the send ends the search, so chains before it do not trim the
        // send.
        if (dynamic_cast<te::VolumeAndPanPlugin*> (p) != nullptr)
            return std::nullopt;

        if (auto* c = dynamic_cast<te::DeviceChainPlugin*> (p))
            chain = c;
    }

    return std::nullopt;
}

bool DawEngineBehaviour::enableReadAheadForTimeStretchNodes()
{
    return daw_engine_behaviour_detail::readAheadWanted();
}

int DawEngineBehaviour::getNumberOfCPUsToUseForAudio()
{
    auto cores = std::max (1, juce::SystemStats::getNumCpus());
    auto wanted = dawprefs::live().audioThreads;
    // With 8 cores, a preference of 4 gives 4 and 16 gives 8; 0 or less means all cores.
    return wanted > 0 ? std::min (cores, wanted) : cores;
}

bool DawEngineBehaviour::shouldProcessMutedTracks()
{
    // Return solo wins over the render count, since the sends of silenced tracks must still reach
    // the soloed return. Without it, muted tracks are processed only while no detached render
    // runs.
    return returnSoloActive.load() || detachedRenders.load() == 0;
}

bool DawEngineBehaviour::shouldTrackFeedDestinationTrackWhenSilenced (te::AudioTrack& t)
{
    if (! returnSoloActive.load() || t.isMuted (true))
        return false;

    // A track that does not feed another track has no destination here and answers false.
    auto* destination = t.getOutput().getDestinationTrack();
    return destination != nullptr && ! destination->isAudible();
}

juce::String DawEngineBehaviour::getDefaultAudioRecordingFilePattern() const
{
    return "%projectdir%/recordings/%track%_%take%";
}

te::EditLimits DawEngineBehaviour::getEditLimits()
{
    te::EditLimits limits;
    limits.maxNumTracks = 400;
    limits.maxClipsInTrack = 1500;
    limits.maxPluginsOnClip = 16;
    limits.maxPluginsOnTrack = 128;
    limits.maxNumMasterPlugins = 128;
    return limits;
}

bool DawEngineBehaviour::remapsAutomationOnTempoChange (te::AutomatableEditItem& item)
{
    using namespace daw_engine_behaviour_detail;
    auto* plugin = dynamic_cast<te::Plugin*> (&item);

    // Items that are not plug-ins are always remapped.
    if (plugin == nullptr)
        return true;

    te::Track* track = nullptr;

    if (plugin->isInRack())
    {
        // A plug-in in a rack is judged by a track that hosts the rack. If none does, `track`
        // stays null and the whole edit decides below.
        if (auto type = plugin->edit.getRackList().findRackTypeContaining (*plugin))
            track = lastTrackHostingRack (plugin->edit, type);
    }
    else
    {
        track = plugin->getOwnerTrack();
    }

    // A track with clips is judged by them alone: if all are absolute, its automation stays put,
    // even when other tracks follow the beat.
    if (auto* clipTrack = dynamic_cast<te::ClipTrack*> (track); clipTrack != nullptr && ! clipTrack->getClips().isEmpty())
        return anyFollowsBeats (clipTrack->getClips());

    juce::Array<te::Clip*> all;

    for (auto* t : te::getAudioTracks (plugin->edit))
        all.addArray (t->getClips());

    // An edit without clips remaps, as nothing in it is fixed to absolute time.
    return all.isEmpty() || anyFollowsBeats (all);
}

bool DawEngineBehaviour::autoAddClipEdgeFades()
{
    return dawprefs::live().clipEdgeFades;
}

te::ClipDefaults DawEngineBehaviour::getClipDefaults()
{
    te::ClipDefaults d;
    d.useProxyFile = true;
    // Clamped before the cast so that a stored value outside 0 to 3 cannot make an invalid
    // quality: 7 becomes 3.
    d.resamplingQuality = (te::ResamplingQuality) juce::jlimit (0, 3, dawprefs::live().resamplingQuality);
    return d;
}

te::ControlSurfaces DawEngineBehaviour::getDesiredControlSurfaces()
{
    // Every built-in kind but the second (C4) and the eighth (Automap).
    te::ControlSurfaces s;
    s.mackieMCU = true;
    s.mackieC4 = false;
    s.iconProG2 = true;
    s.tranzport = true;
    s.alphaTrack = true;
    s.remoteSL = true;
    s.remoteSLCompact = true;
    s.automap = false;
    return s;
}

// One condition is enough to hold. The turn flag is asked for this edit, while the mouse tests
// name no edit and so hold every edit alike.
bool DawEngineBehaviour::shouldHoldPlaybackRebuilds (te::Edit& edit)
{
    // An assistant's turn is one burst however many commands it makes; a drag is one, made
    // when the button is let go (a click edits on its release, so it is not held).
    return agentTurnActiveFlag (edit).load() || juce::Component::isMouseButtonDownAnywhere()
        || juce::Desktop::getInstance().getNumDraggingMouseSources() > 0;
}

} // namespace dawsession
