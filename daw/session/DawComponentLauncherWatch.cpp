// The session timer's watchers of the launcher, recorded takes and the deck: a snapshot's
// follow action firing after its bars, launcher playback waiting for its first clip, the
// capture of what the launcher played, the audio each channel plays for the brain, and the
// note-offs owed to notes an arpeggiator left sounding.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/session/DawLauncherWatch.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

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
void DawComponent::armDeckFollow (const juce::String& snapshotName)
{
    deckFollowName.clear();
    deckFollowStart = 0.0;
    deckFollowLatched = false;
    deckFollowArmed = false;

    if (edit == nullptr || snapshotName.isEmpty())
        return;

    // Armed under the snapshot's stored name, and only when it has a follow.
    const auto list = dawsession::launcherSnapshots (*edit);
    const int index = dawsession::launcherSnapshotIndex (list, snapshotName);

    if (index < 0 || ! list[index].getProperty ("follow", {}).isObject())
        return;

    deckFollowName = list[index].getProperty ("name", {}).toString();
    deckFollowArmed = true;
}

void DawComponent::watchDeckFollow()
{
    using namespace launcher_watch_detail;

    if (! deckFollowArmed || edit == nullptr || exportRunning.load() || freezeRendering)
        return;

    const auto disarm = [this] { armDeckFollow ({}); };
    auto& transport = edit->getTransport();
    auto* context = transport.getCurrentPlaybackContext();
    const auto sync = context != nullptr ? context->getSyncPoint() : std::nullopt;

    if (! transport.isPlaying() || ! sync)
    {
        // Playback stopped after the follow began: it is over.
        if (deckFollowLatched)
            disarm();

        return;
    }

    // Bars are counted in played beats, which never go back at a loop.
    const double beat = sync->monotonicBeat.v.inBeats();

    if (! deckFollowLatched)
    {
        deckFollowStart = beat;
        deckFollowLatched = true;
    }

    bool anyPlaying = false;

    for (auto* track : te::getAudioTracks (*edit))
        if (! track->getName().startsWith ("bus:") && dawsession::playingSlotIndex (*track) >= 0)
            anyPlaying = true;

    if (! anyPlaying && beat > deckFollowStart + 0.25)
    {
        disarm();
        return;
    }

    const auto snapshots = dawsession::launcherSnapshots (*edit);
    const int index = snapshotIndex (snapshots, deckFollowName);
    const auto follow = index >= 0 ? snapshots[index].getProperty ("follow", {}) : juce::var();

    if (! follow.isObject())
    {
        disarm();
        return;
    }

    const double bars = (double) follow.getProperty ("after_bars", 8);
    const double target = deckFollowStart + bars * dawsession::deckBeatsPerBar (*edit) - 1.0e-6;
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
void DawComponent::watchPendingSession()
{
    if (! launcherPlaybackPending || edit == nullptr)
        return;

    auto& transport = edit->getTransport();
    double earliestBeat = 0.0;

    if (dawsession::anySlotPlaying (*edit, &earliestBeat))
    {
        // The arrangement comes back where the deck took over, not where it was asked to.
        sessionStartSeconds = edit->tempoSequence.toTime (te::BeatPosition::fromBeats (earliestBeat)).inSeconds();
        arrangementReturnSeconds = sessionStartSeconds;
    }
    else if (transport.isPlaying())
    {
        if (dawsession::anyLaunchedClipActive (*edit))
            return;

        // The launch was cancelled before it sounded: the arrangement plays on.
        launcherPlayback = false;
        launcherPlaybackPending = false;
        dawsession::releaseLoopBraceForDeck (*edit);
        return;
    }

    takeOverForSession();
}

//==============================================================================
void DawComponent::pollLauncherCapture()
{
    if (! launcherCapture || edit == nullptr)
        return;

    auto& transport = edit->getTransport();
    const bool playing = transport.isPlaying();

    // Armed while stopped, the capture starts where playback will.
    if (! playing && captureEvents.empty() && captureRuns.empty())
        captureStartBeat = edit->tempoSequence.toBeats (transport.getPosition()).inBeats();

    sampleLauncherCapture();

    if (playing || (captureEvents.empty() && captureRuns.empty()))
        syncLauncherCapturePreview();
    else
        finishLauncherCapture();
}

void DawComponent::sampleLauncherCapture()
{
    if (edit == nullptr)
        return;

    auto* context = edit->getTransport().getCurrentPlaybackContext();
    const auto sync = context != nullptr ? context->getSyncPoint() : std::nullopt;
    const bool playing = edit->getTransport().isPlaying() && sync.has_value();
    const double now = sync ? sync->beat.inBeats() : captureStartBeat;

    for (auto* track : te::getAudioTracks (*edit))
    {
        const auto name = track->getName();
        const int slot = playing ? dawsession::playingSlotIndex (*track) : -1;

        // A run that is no longer playing on its slot is finished where playback is now.
        for (auto it = captureRuns.begin(); it != captureRuns.end();)
        {
            if (it->first.first == name && it->first.second != slot)
            {
                captureEvents.push_back (it->second);
                it = captureRuns.erase (it);
            }
            else
            {
                ++it;
            }
        }

        if (slot < 0)
            continue;

        auto& run = captureRuns[{ name, slot }];

        if (run.track.isEmpty())
        {
            run.track = name;
            run.slot = slot;
            run.start = juce::jmax (now, captureStartBeat);

            if (auto* clip = track->getClipSlotList().getClipSlots()[slot]->getClip())
                run.clipState = clip->state.createCopy();
        }

        run.end = juce::jmax (run.start, now);
    }
}

void DawComponent::syncLauncherCapturePreview()
{
    if (arrangeView != nullptr)
        arrangeView->repaint();
}

void DawComponent::finishLauncherCapture()
{
    for (auto& [key, run] : captureRuns)
        captureEvents.push_back (run);

    captureRuns.clear();

    if (captureEvents.empty())
        return;

    const int runs = (int) captureEvents.size();
    captureEvents.clear();
    launcherCapture = false;
    sayStatus ("captured " + juce::String (runs) + (runs == 1 ? " launcher run" : " launcher runs")
               + " - printing them into the arrangement is not available yet");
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

//==============================================================================
void DawComponent::drainPendingNoteOffs()
{
    for (auto& off : pendingOffs)
    {
        auto* track = dynamic_cast<te::AudioTrack*> (off.track.get());

        if (track == nullptr)
        {
            off.ticksLeft = 0;
            continue;
        }

        track->injectLiveMidiMessage (juce::MidiMessage::noteOff (off.channel, off.note));

        if (off.ticksLeft <= 1)
            track->injectLiveMidiMessage (juce::MidiMessage::allNotesOff (off.channel));

        --off.ticksLeft;
    }

    pendingOffs.erase (std::remove_if (pendingOffs.begin(), pendingOffs.end(),
                                       [] (const dawwindow::PendingOff& off) { return off.ticksLeft <= 0; }),
                       pendingOffs.end());
}
