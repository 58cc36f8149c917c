#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine { class Edit; class DeviceChainPlugin; class Track; }

/** What an export changes in the live edit for its renders, and how it is given back.
    Message thread, or under the message-manager lock. */
namespace dawsession
{
    /** An audio track that is not a bus ("bus:"), a return ("return:") or the null sink. */
    bool isOrdinaryTrack (const tracktion::engine::Track& track);

    /** A track's output sent straight to the master for its stem. */
    struct BorrowedOutput
    {
        tracktion::engine::AudioTrack::Ptr track;
        juce::ValueTree deviceTree;
        juce::String previousDevice;
        double previousDelayMs = 0.0;
        bool active = false;
    };

    /** Every track that plays its launcher slots goes back to the arrangement; answers them. */
    juce::Array<tracktion::engine::AudioTrack::Ptr> clearSessionOverridesForRender (tracktion::engine::Edit& edit);
    /** Listed tracks still in the edit play their launcher slots again. */
    void restoreSessionOverrides (tracktion::engine::Edit& edit, const juce::Array<tracktion::engine::AudioTrack::Ptr>& tracks);

    /** The ordinary track the track plays into, or null. */
    tracktion::engine::AudioTrack* audioToDestination (tracktion::engine::AudioTrack& track);
    /** The name of the first frozen track on the track's output path; empty when none. */
    juce::String groupFrozenOnPath (tracktion::engine::AudioTrack& track);
    /** The track's device-chain plug-in, or null. */
    tracktion::engine::DeviceChainPlugin* monitorNodeOn (tracktion::engine::Track& track);

    /** Routes a track that plays into another ordinary track (none of them frozen) straight
        to the master, its chain delayed by the delays of the path (0..800 ms). */
    BorrowedOutput borrowDirectOutput (tracktion::engine::AudioTrack& track);
    void returnBorrowedOutput (tracktion::engine::Edit& edit, BorrowedOutput& output);

    /** The track is still one of the edit's audio tracks. */
    bool editHasTrack (tracktion::engine::Edit& edit, const tracktion::engine::Track* track);

    /** Sets mute and solo where they differ, with no undo step (the caller updates the
        edit's statuses). */
    void setTrackMuteSolo (tracktion::engine::Track& track, bool mute, bool solo);

    /** Runs the change without leaving a clean edit marked as changed. */
    template <typename Change>
    void withoutDirtying (tracktion::engine::Edit& edit, Change&& change)
    {
        const bool wasChanged = edit.hasChangedSinceSaved();
        change();
        if (! wasChanged)
            edit.resetChangedStatus();
    }

    //==============================================================================
    // The master chain cut at its last limiter for a loudness measure

    /** The loudness target of the chain's last limiter: (target, has one). */
    std::pair<double, bool> lastLimiterTarget (const juce::var& chain);
    /** A copy whose entries from the last limiter on are off, each marked with its earlier
        "enabled" ("measure_cut_was_on"). */
    juce::var chainCutAtLastLimiter (const juce::var& chain);
    /** A copy whose marked entries have their earlier "enabled" back; changed tells whether
        any was marked. */
    juce::var chainUncut (const juce::var& chain, bool& changed);

    /** Every device chain of the edit (tracks and master) that a measure left cut gets its
        devices' earlier states back; answers how many chains changed. Opening heals with it. */
    int uncutMeasuredChains (tracktion::engine::Edit& edit);

    /** One part of a part-by-part mix measure: its name and its tracks' names. */
    struct MeasurePart
    {
        juce::String name;
        juce::StringArray tracks;
    };

    /** What an export borrowed from the live edit for its renders. */
    struct ExportBorrow
    {
        struct TrackState
        {
            tracktion::engine::AudioTrack::Ptr track;
            bool wasMuted = false, wasSoloed = false;
        };

        std::vector<TrackState> trackStates;
        juce::Array<tracktion::engine::AudioTrack::Ptr> launcherTracks;
        dawsession::BorrowedOutput directOutput;
        bool held = false;
    };
}
