/*
 * Puts the live edit into the shape an export render or loudness measure needs and gives each
 * change back afterwards. borrowDirectOutput fills a record that returnBorrowedOutput consumes,
 * and clearSessionOverridesForRender answers the list that restoreSessionOverrides takes; both
 * ways back first check that the track is still in the edit. Tree properties are written without
 * an undo manager, so a borrow adds no undo step. A cut chain carries its devices' earlier states
 * inside its own data, so uncutMeasuredChains can heal it with no record kept elsewhere.
 */
#include "daw/export/ExportBorrow.h"

#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/Edit.h"
#include "engine/model/Identifiers.h"
#include "engine/model/PluginList.h"
#include "engine/model/TrackOutput.h"

#include <cmath>

namespace te = tracktion::engine;

namespace export_borrow_detail
{
    // Ends the walk when outputs lead round in a ring (A into B into A), which the check for a
    // track feeding itself does not catch.
    constexpr int pathStepLimit = 64;
    constexpr double delayLimitMs = 800.0;
    const juce::Identifier cutMark { "measure_cut_was_on" };

    // Strings and booleans are refused although a var would convert them to a number, and so are
    // NaN and infinity.
    bool isFiniteNumber (const juce::var& v)
    {
        return (v.isInt() || v.isInt64() || v.isDouble()) && std::isfinite ((double) v);
    }

    /** Walks the output path from the track: each destination in turn, at most 64 steps. */
    template <typename Visit>
    void walkOutputPath (te::AudioTrack& track, Visit&& visit)
    {
        auto* current = &track;

        for (int step = 0; step < pathStepLimit; ++step)
        {
            auto* next = current->getOutput().getDestinationTrack();

            // The visitor ends the walk early by answering false. The starting track itself is
            // never visited.
            if (next == nullptr || next == current || ! visit (*next))
                return;

            current = next;
        }
    }
}

bool dawsession::isOrdinaryTrack (const te::Track& track)
{
    if (dynamic_cast<const te::AudioTrack*> (&track) == nullptr)
        return false;

    // The prefixes are compared with case, so a track named "Bus:drums" counts as ordinary.
    const auto name = track.getName();
    return ! name.startsWith ("bus:") && ! name.startsWith ("return:") && name != "sink:null";
}

bool dawsession::editHasTrack (te::Edit& edit, const te::Track* track)
{
    // Compares pointers only. Null and tracks that are not audio tracks answer false; the casts
    // are there because the array holds non-const pointers.
    return track != nullptr && te::getAudioTracks (edit).contains (const_cast<te::AudioTrack*> (dynamic_cast<const te::AudioTrack*> (track)));
}

juce::Array<te::AudioTrack::Ptr> dawsession::clearSessionOverridesForRender (te::Edit& edit)
{
    juce::Array<te::AudioTrack::Ptr> tracks;

    // Only tracks whose flag was on are listed, so the restore cannot switch launcher playback on
    // for a track that did not have it.
    for (auto* t : te::getAudioTracks (edit))
    {
        if (t->playSlotClips.get())
        {
            // Straight on the tree: the borrow is no undo step.
            tracks.add (t);
            t->state.setProperty (te::IDs::playSlotClips, false, nullptr);
        }
    }

    return tracks;
}

void dawsession::restoreSessionOverrides (te::Edit& edit, const juce::Array<te::AudioTrack::Ptr>& tracks)
{
    // The list's references keep a track deleted in the meantime alive as an object, so it can
    // still be looked up here and skipped.
    for (auto& t : tracks)
        if (editHasTrack (edit, t.get()))
            t->state.setProperty (te::IDs::playSlotClips, true, nullptr);
}

te::AudioTrack* dawsession::audioToDestination (te::AudioTrack& track)
{
    auto* destination = track.getOutput().getDestinationTrack();
    return destination != nullptr && destination != &track && isOrdinaryTrack (*destination) ? destination : nullptr;
}

juce::String dawsession::groupFrozenOnPath (te::AudioTrack& track)
{
    juce::String frozen;

    export_borrow_detail::walkOutputPath (track, [&frozen] (te::AudioTrack& destination)
    {
        if (destination.isFrozen (te::FreezeType::anyFreeze))
            frozen = destination.getName();

        // An empty name means nothing was found yet and keeps the walk going; the first frozen
        // destination ends it.
        return frozen.isEmpty();
    });

    return frozen;
}

te::DeviceChainPlugin* dawsession::monitorNodeOn (te::Track& track)
{
    for (auto* plugin : track.pluginList.getPlugins())
        if (auto* chain = dynamic_cast<te::DeviceChainPlugin*> (plugin))
            return chain;

    return nullptr;
}

dawsession::BorrowedOutput dawsession::borrowDirectOutput (te::AudioTrack& track)
{
    using namespace export_borrow_detail;
    BorrowedOutput output;
    output.track = &track;

    // An early return leaves active false with the edit unchanged, and returnBorrowedOutput then
    // does nothing.
    if (audioToDestination (track) == nullptr || groupFrozenOnPath (track).isNotEmpty())
        return output;

    // The path's delays are summed before the output is switched, because afterwards the walk
    // would no longer lead through the old destinations.
    double pathDelayMs = 0.0;

    walkOutputPath (track, [&pathDelayMs] (te::AudioTrack& destination)
    {
        if (auto* chain = monitorNodeOn (destination))
            pathDelayMs += chain->getAppliedDelayMs();
        return true;
    });

    output.deviceTree = track.state.getChildWithName ("OUTPUTDEVICES").getChildWithName ("DEVICE");

    if (! output.deviceTree.isValid())
        return output;

    // The old name has to be read before it is overwritten; it is the only way back to the former
    // routing.
    output.previousDevice = output.deviceTree.getProperty ("name").toString();
    output.deviceTree.setProperty ("name", te::TrackOutput::getDefaultAudioOutputName(), nullptr);
    track.edit.updateMuteSoloStatuses();

    if (auto* chain = monitorNodeOn (track))
    {
        output.previousDelayMs = chain->getAppliedDelayMs();
        // The track takes over the delay its signal met on the path. With 10 ms of its own and
        // destinations of 5 and 20 ms it gets 35 ms; 500 plus 400 ms is held at 800.
        chain->applyTrackDelay (juce::jlimit (0.0, delayLimitMs, pathDelayMs + output.previousDelayMs));
    }

    output.active = true;
    return output;
}

void dawsession::returnBorrowedOutput (te::Edit& edit, BorrowedOutput& output)
{
    if (! output.active)
        return;

    // Cleared before anything else, so a second call does nothing, even when the track has left
    // the edit.
    output.active = false;

    if (! editHasTrack (edit, output.track.get()))
        return;

    output.deviceTree.setProperty ("name", output.previousDevice, nullptr);
    edit.updateMuteSoloStatuses();

    if (auto* chain = monitorNodeOn (*output.track))
        chain->applyTrackDelay (juce::jlimit (0.0, export_borrow_detail::delayLimitMs, output.previousDelayMs));
}

//==============================================================================
std::pair<double, bool> dawsession::lastLimiterTarget (const juce::var& chain)
{
    std::pair<double, bool> result { 0.0, false };

    if (auto* entries = chain.getProperty ("entries", {}).getArray())
    {
        for (auto& entry : *entries)
        {
            if (entry.getProperty ("type", {}).toString() != "limiter")
                continue;

            const auto target = entry.getProperty ("target_lufs_i", {});
            // Each limiter overwrites the result, so the last one decides even if it has no usable
            // target: a limiter at -14 followed by one without a number answers (0, false).
            result = export_borrow_detail::isFiniteNumber (target) ? std::pair<double, bool> { (double) target, true }
                                                                   : std::pair<double, bool> { 0.0, false };
        }
    }

    return result;
}

void dawsession::setTrackMuteSolo (te::Track& track, bool mute, bool solo)
{
    // The false argument asks for the track's own flag, without muting that comes from its
    // destination.
    if (track.isMuted (false) != mute)
        track.state.setProperty (te::IDs::mute, mute, nullptr);

    if (track.isSolo (false) != solo)
        track.state.setProperty (te::IDs::solo, solo, nullptr);
}

juce::var dawsession::chainCutAtLastLimiter (const juce::var& chain)
{
    // Entries are shared by reference between vars, so without a deep copy the caller's chain
    // would be switched off too.
    auto copy = chain.clone();

    if (auto* entries = copy.getProperty ("entries", {}).getArray())
    {
        int last = -1;

        for (int i = 0; i < entries->size(); ++i)
            if (entries->getReference (i).getProperty ("type", {}).toString() == "limiter")
                last = i;

        // With EQ, limiter, compressor, limiter, meter, last is 3 and entries 3 and 4 go off.
        // Without a limiter last stays -1 and the copy is left as it was.
        for (int i = std::max (last, 0); last >= 0 && i < entries->size(); ++i)
        {
            if (auto* entry = entries->getReference (i).getDynamicObject())
            {
                // An entry without "enabled" counts as on.
                const bool wasOn = entry->hasProperty ("enabled") ? (bool) entry->getProperty ("enabled") : true;
                entry->setProperty (export_borrow_detail::cutMark, wasOn);
                entry->setProperty ("enabled", false);
            }
        }
    }

    return copy;
}

juce::var dawsession::chainUncut (const juce::var& chain, bool& changed)
{
    changed = false;
    auto copy = chain.clone();

    if (auto* entries = copy.getProperty ("entries", {}).getArray())
    {
        for (auto& item : *entries)
        {
            // The mark decides, not the present "enabled", so a device that was off before the cut
            // stays off and an unmarked entry is not touched.
            if (auto* entry = item.getDynamicObject(); entry != nullptr && entry->hasProperty (export_borrow_detail::cutMark))
            {
                entry->setProperty ("enabled", (bool) entry->getProperty (export_borrow_detail::cutMark));
                entry->removeProperty (export_borrow_detail::cutMark);
                changed = true;
            }
        }
    }

    return copy;
}

int dawsession::uncutMeasuredChains (te::Edit& edit)
{
    // The master's plug-ins are in a list of their own, not under the audio tracks, so that list
    // is added separately.
    juce::Array<te::PluginList*> lists { &edit.getMasterPluginList() };
    for (auto* t : te::getAudioTracks (edit))
        lists.add (&t->pluginList);

    int uncut = 0;

    for (auto* list : lists)
    {
        for (auto* plugin : list->getPlugins())
        {
            if (auto* chain = dynamic_cast<te::DeviceChainPlugin*> (plugin))
            {
                bool changed = false;
                const auto healed = chainUncut (chain->getChainVar(), changed);

                // Chains without a mark are not set again, so healing an edit that was never cut
                // changes nothing.
                if (changed)
                {
                    chain->setChain (healed);
                    ++uncut;
                }
            }
        }
    }

    return uncut;
}
