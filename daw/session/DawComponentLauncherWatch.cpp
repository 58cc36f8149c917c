// The session timer's watchers of the launcher, recorded takes and the deck: a snapshot's
// follow action firing after its bars, launcher playback waiting for its first clip, the
// capture of what the launcher played, the audio each channel plays for the brain, and the
// note-offs owed to notes an arpeggiator left sounding.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawLauncherCapture.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/session/DawLauncherWatch.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

#include <limits>

namespace te = tracktion::engine;

namespace launcher_watch_detail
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
        if (auto* list = snapshots.getArray())
            for (int i = 0; i < list->size(); ++i)
                if (list->getReference (i).getProperty ("name", {}).toString() == name)
                    return i;

        return -1;
    }

    /** The monotonic beat playback has reached; none without a sync point. */
    /** The monotonic beat the playing pads started on (the earliest at or after `floor`),
        if any has played since. */
    std::optional<double> launchedAtOnceBeat (te::Edit& edit, double floor)
    {
        std::optional<double> earliest;

        for (auto* track : te::getAudioTracks (edit))
        {
            if (! isPlainChannel (*track))
                continue;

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
}

//==============================================================================
void DawComponent::followTakesPlayed()
{
    if (edit == nullptr)
        return;

    auto& transport = edit->getTransport();

    if (transport.isRecording() || transport.isPlaying())
        return;

    for (auto* track : te::getAudioTracks (*edit))
        if (launcher_watch_detail::isPlainChannel (*track) && dawsession::brainAudioSource (*track).isNotEmpty())
            followTakeChoice (track->getName());
}

//==============================================================================
void DawComponent::armDeckFollow (const juce::String& snapshotName, std::optional<te::MonotonicBeat> launchBeat)
{
    if (edit != nullptr)
        deckFollow.arm (*edit, snapshotName, launchBeat);
    else
        deckFollow = {};
}

void DawComponent::watchDeckFollow()
{
    using namespace launcher_watch_detail;

    if (! deckFollow.armed || edit == nullptr || exportRunning.load() || freezeRendering)
        return;

    const auto disarm = [this] { armDeckFollow ({}); };
    auto& transport = edit->getTransport();
    auto* context = transport.getCurrentPlaybackContext();
    const auto sync = context != nullptr ? context->getSyncPoint() : std::nullopt;

    if (! transport.isPlaying() || ! sync)
    {
        // Playback stopped after the follow began: it is over.
        if (deckFollow.latched)
            disarm();

        return;
    }

    // Bars are counted in played beats, which never go back at a loop.
    const double beat = sync->monotonicBeat.v.inBeats();

    if (! deckFollow.latched)
    {
        // A recall that launched at once started its pads where they began to play.
        deckFollow.start = launchedAtOnceBeat (*edit, deckFollow.start).value_or (beat);
        deckFollow.latched = true;
    }

    bool anyPlaying = false;

    for (auto* track : te::getAudioTracks (*edit))
        if (! track->getName().startsWith ("bus:") && dawsession::playingSlotIndex (*track) >= 0)
            anyPlaying = true;

    if (! anyPlaying && beat > deckFollow.start + 0.25)
    {
        disarm();
        return;
    }

    const auto snapshots = dawsession::launcherSnapshots (*edit);
    const int index = snapshotIndex (snapshots, deckFollow.name);
    const auto follow = index >= 0 ? snapshots[index].getProperty ("follow", {}) : juce::var();

    if (! follow.isObject())
    {
        disarm();
        return;
    }

    const double bars = (double) follow.getProperty ("after_bars", 8);
    const double target = deckFollow.start + bars * dawsession::deckBeatsPerBar (*edit) - 1.0e-6;
    const auto next = dawsession::nextLaunchQBeat (*edit);
    const double ref = next ? next->v.inBeats() : beat;

    if (ref < target)
        return;

    const auto action = follow.getProperty ("action", "none").toString();
    disarm();

    if (action == "stop")
    {
        invokeChecked (dawcmd::idForKey ("transport.stop_clips"), {});
        return;
    }

    if (const int t = dawsession::snapshotFollowTarget (snapshots, index, action); t >= 0)
    {
        auto* args = new juce::DynamicObject();
        args->setProperty ("snap", snapshots[t].getProperty ("name", {}));
        invokeChecked (dawcmd::idForKey ("launcher.snapshot_recall"), juce::var (args));
    }
}

//==============================================================================
void DawComponent::pollLauncherCapture()
{
    session->pollDeckCapture();
}

void DawComponent::sampleLauncherCapture()
{
    session->sampleDeckCapture();
}

void DawComponent::syncLauncherCapturePreview()
{
    // The arrangement shows where the finished and the running runs will land.
    if (arrangeView == nullptr)
        return;

    auto events = captureEvents;

    for (const auto& [key, run] : captureRuns)
        events.push_back (run);

    arrangeView->setSessionCapturePreview (events, launcherCapture);
}

int DawComponent::finishLauncherCapture()
{
    return session->finishDeckCapture();
}

//==============================================================================
void DawComponent::sampleDeckSources()
{
    if (edit == nullptr)
        return;

    for (auto* track : te::getAudioTracks (*edit))
    {
        if (! launcher_watch_detail::isPlainChannel (*track))
            continue;

        const auto path = dawsession::liveSlotSource (*track);

        if (path.isNotEmpty() && juce::File (path).existsAsFile())
            deckSources[track->getName()] = path;
    }
}

void DawComponent::syncDeckStems()
{
    if (edit == nullptr)
        return;

    for (auto* track : te::getAudioTracks (*edit))
    {
        if (! launcher_watch_detail::isPlainChannel (*track))
            continue;

        const auto entry = deckSources.find (track->getName());

        if (entry == deckSources.end())
            continue;

        const juce::File file (entry->second);

        if (entry->second != dawsession::brainAudioSource (*track) && track->getClips().isEmpty() && file.existsAsFile())
            registerDeckSource (*track, file, 0.0);
    }

    deckSources.clear();
}

