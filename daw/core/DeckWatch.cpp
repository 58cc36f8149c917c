/*
 * Fires a recalled snapshot's follow action when its bars are up, and makes the files that pads
 * play the channels' sources for the brain. The follow is judged in monotonic beats: watchFollow
 * settles the start beat if it is still open, works out a target from it and runs a command once
 * the next launch beat gets there. Played files take one of two routes. samplePlayedSources notes
 * them in the deck's playedSources for syncPlayedSources to register and clear later, while
 * syncLiveSources looks at the live pads directly. Both routes pass over channels with clips of
 * their own and end in takeAsSource.
 */
#include "daw/core/DeckWatch.h"

#include "daw/core/Session.h"
#include "daw/core/ShownRefusal.h"
#include "daw/core/brain/RegisterErrand.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/session/DawLauncherWatch.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>
#include <optional>

namespace dawcore::deckwatch
{
namespace te = tracktion::engine;

namespace
{
    /** A channel of the deck: neither a bus nor a return. */
    bool isPlainChannel (const te::AudioTrack& track)
    {
        const auto name = track.getName();
        return ! name.startsWith ("bus:") && ! name.startsWith ("return:");
    }

    /** The index of the snapshot named so in the list; -1 for none. */
    int snapshotIndex (const juce::var& snapshots, const juce::String& name)
    {
        // A value that is not an array counts as an empty list. The exact comparison fits because
        // DeckFollow::arm keeps the snapshot's stored name, not the text the recall was given.
        if (auto* list = snapshots.getArray())
            for (int i = 0; i < list->size(); ++i)
                if (list->getReference (i).getProperty ("name", {}).toString() == name)
                    return i;

        return -1;
    }

    /** The monotonic beat the playing pads started on (the earliest at or after `floor`),
        if any has played since. */
    std::optional<double> launchedAtOnceBeat (te::Edit& edit, double floor)
    {
        std::optional<double> earliest;

        for (auto* track : te::getAudioTracks (edit))
        {
            if (! isPlainChannel (*track))
                continue;

            // Only pads playing now count, and those that started before the floor belong to an
            // earlier launch. With a floor of 16 and pads started at 8, 16 and 16.5 the answer is
            // 16; the small tolerance keeps rounding from losing the pad at 16.
            for (auto* slot : track->getClipSlotList().getClipSlots())
                if (auto* clip = slot->getClip())
                    if (auto handle = clip->getLaunchHandle();
                        handle != nullptr && handle->getPlayingStatus() == te::LaunchHandle::PlayState::playing)
                        if (const auto played = handle->getPlayedMonotonicRange();
                            played && played->getStart().inBeats() >= floor - 1.0e-6)
                            earliest = std::min (earliest.value_or (played->getStart().inBeats()), played->getStart().inBeats());
        }

        return earliest;
    }

    /** The file becomes the lane's source for the brain, registered in place of its earlier one. */
    void takeAsSource (Session& session, te::AudioTrack& lane, const juce::File& file)
    {
        stems::registerPlayedFile (session, file, lane.getName(), {}, 0.0, &lane);
    }

    /** Runs the command by key; its refusal shows on the host's status line. */
    void runShowingRefusal (Session& session, const juce::String& key, const juce::var& args)
    {
        showRefusal (session.host(), session.run (key, args));
    }
}

void watchFollow (Session& session, bool held)
{
    auto& follow = session.deckFollow();
    auto* edit = session.edit();

    // While held, the follow stays armed and untouched, and is judged again on the first call
    // after the hold ends.
    if (! follow.armed || edit == nullptr || held)
        return;

    // Arming with an empty name resets all the fields and returns before anything is looked up.
    // The name and start are gone afterwards, so whatever is needed from them must be read first.
    const auto disarm = [&follow, edit] { follow.arm (*edit, {}, std::nullopt); };
    auto& transport = edit->getTransport();
    auto* context = transport.getCurrentPlaybackContext();
    const auto sync = context != nullptr ? context->getSyncPoint() : std::nullopt;

    // A follow that is not latched yet survives this and waits for playback to run. One armed with
    // a known launch beat is latched from the outset, so stopped playback disarms it.
    if (! transport.isPlaying() || ! sync)
    {
        // Playback stopped after the follow began: it is over.
        if (follow.latched)
            disarm();

        return;
    }

    // Bars are counted in played beats, which never go back at a loop.
    const double beat = sync->monotonicBeat.v.inBeats();

    // Happens once per arming, so the start stays fixed on later calls. When no pad has started
    // since the follow was armed, the current beat becomes the start.
    if (! follow.latched)
    {
        // A recall that launched at once started its pads where they began to play.
        follow.start = launchedAtOnceBeat (*edit, follow.start).value_or (beat);
        follow.latched = true;
    }

    bool anyPlaying = false;

    for (auto* track : te::getAudioTracks (*edit))
        if (! track->getName().startsWith ("bus:") && dawsession::playingSlotIndex (*track) >= 0)
            anyPlaying = true;

    // The quarter beat gives the pads time to sound: with a start of 32, silence at beat 32.2 is
    // accepted and at 32.3 disarms. Before a quantised launch the beat is still below the start,
    // so silence then does no harm.
    if (! anyPlaying && beat > follow.start + 0.25)
    {
        disarm();
        return;
    }

    // Read afresh on each call, so a change to the bars or the action applies to a follow already
    // waiting. A snapshot deleted or renamed meanwhile is not found, which disarms the follow.
    const auto snapshots = dawsession::launcherSnapshots (*edit);
    const int index = snapshotIndex (snapshots, follow.name);
    const auto action = index >= 0 ? snapshots[index].getProperty ("follow", {}) : juce::var();

    if (! action.isObject())
    {
        disarm();
        return;
    }

    const double bars = (double) action.getProperty ("after_bars", 8);
    // From a start of 16, 8 bars of 4 beats give a target of 48. The tiny amount taken off lets a
    // launch beat that rounds to just under 48 still count.
    const double target = follow.start + bars * dawsession::deckBeatsPerBar (*edit) - 1.0e-6;
    const auto next = dawsession::nextLaunchQBeat (*edit);
    // Judging by the next launch beat fires the action ahead of the boundary: if that beat is 48,
    // the command runs while playback is still short of it and a quantised launch can land on 48.
    // Without a next launch beat, the current one decides.
    const double ref = next ? next->v.inBeats() : beat;

    if (ref < target)
        return;

    const auto kind = action.getProperty ("action", "none").toString();
    // Has to come before the command: a recall can arm the follow of the snapshot it leads to, and
    // disarming afterwards would wipe that out.
    disarm();

    if (kind == "stop")
    {
        runShowingRefusal (session, "transport.stop_clips", {});
        return;
    }

    // A negative target runs nothing, and the follow stays spent.
    if (const int t = dawsession::snapshotFollowTarget (snapshots, index, kind); t >= 0)
    {
        auto* args = new juce::DynamicObject();
        args->setProperty ("snap", snapshots[t].getProperty ("name", {}));
        runShowingRefusal (session, "launcher.snapshot_recall", juce::var (args));
    }
}

void samplePlayedSources (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    for (auto* track : te::getAudioTracks (*edit))
    {
        if (! isPlainChannel (*track))
            continue;

        const auto path = dawsession::liveSlotSource (*track);

        // A later file replaces the channel's earlier one. With no path or a missing file the
        // earlier note stays, so a pad that has stopped is still remembered.
        if (path.isNotEmpty() && juce::File (path).existsAsFile())
            session.deck().playedSources[track->getName()] = path;
    }
}

void syncPlayedSources (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    auto& played = session.deck().playedSources;

    for (auto* track : te::getAudioTracks (*edit))
    {
        if (! isPlainChannel (*track))
            continue;

        const auto entry = played.find (track->getName());

        if (entry == played.end())
            continue;

        const juce::File file (entry->second);

        // A file that is already the source is not registered again, and a channel with clips in
        // the arrangement keeps the source it has.
        if (entry->second != dawsession::brainAudioSource (*track) && track->getClips().isEmpty() && file.existsAsFile())
            takeAsSource (session, *track, file);
    }

    // Drops the notes of skipped channels too, so none carries over into the next run of the deck.
    played.clear();
}

void syncLiveSources (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    for (auto* track : te::getAudioTracks (*edit))
    {
        if (! dawsession::isDeckChannel (*track) || ! track->getClips().isEmpty())
            continue;

        const juce::File file (dawsession::liveSlotSource (*track));

        // An empty path makes a File that does not exist, so a channel without a live file drops
        // out here. The path comparison keeps repeated calls from registering the same file again.
        if (file.existsAsFile() && file.getFullPathName() != dawsession::brainAudioSource (*track))
            takeAsSource (session, *track, file);
    }
}
}
