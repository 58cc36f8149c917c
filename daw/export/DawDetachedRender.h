#pragma once

#include <functional>

#include "engine/model/Edit.h"

#include <memory>

namespace tracktion::engine { class AudioTrack; class Engine; }

namespace dawsession
{
    class DawEngineBehaviour;

    /** The track property that lets the latency rule switch off the track's latency-adding
        plug-ins while it is armed: absent (true) keeps them on. */
    inline const juce::Identifier keepLatencyProp { "keepLatency" };
    /** Set on a plug-in while the latency rule holds it switched off. */
    inline const juce::Identifier latencyBypassMark { "qorLatencyBypass" };

    /** Removes "keepLatency" (keep) or sets it to false (allow the bypass). */
    void setTrackKeepsLatency (tracktion::engine::Track& track, bool keep, juce::UndoManager* undoManager);

    /** The latency rule over every audio track: an armed track that does not keep its
        latency has its enabled latency-adding plug-ins switched off and marked; a track that
        keeps it (or any track of a lifted edit) gets its marked plug-ins back on. A plug-in
        the user switched off is never marked nor switched on. Message thread, or under the
        message-manager lock. */
    void applyKeepLatency (tracktion::engine::Edit& edit,
                           const std::function<bool (tracktion::engine::AudioTrack&)>& isArmed = {});

    /** Keeps every latency-adding plug-in of an edit on while it lives (renders, freezes).
        Lifts nest: the rule's bypass comes back when the last lift of the edit ends. */
    class KeepLatencyLift
    {
    public:
        explicit KeepLatencyLift (tracktion::engine::Edit& edit);
        /** Ends the lift with re-apply when it was not ended. */
        ~KeepLatencyLift();

        /** Ends the lift once; with reapply the rule runs again at once. */
        void end (bool reapply);

        tracktion::engine::Edit& edit;
        bool ended = false;

    private:
        JUCE_DECLARE_NON_COPYABLE (KeepLatencyLift)
    };

    /** The frame of every offline render of an open edit: the engine's transports stop,
        plug-ins are re-initialised for the render, the edit is marked rendering, the
        latency rule is lifted and the engine behaviour's render count is raised (so muted
        tracks are not processed). A copy of an edit made only for rendering leaves the
        transports and the count alone: the open edits play on beside it. Destruction gives
        all of that back. Any thread: the edit is touched under the message-manager lock. */
    class ScopedDetachedRender
    {
    public:
        ScopedDetachedRender (tracktion::engine::Engine& engine, tracktion::engine::Edit& edit);
        ~ScopedDetachedRender();

        tracktion::engine::Engine& engine;
        tracktion::engine::Edit& edit;
        std::unique_ptr<tracktion::engine::Edit::ScopedRenderStatus> renderStatus;
        std::unique_ptr<KeepLatencyLift> latencyLift;
        DawEngineBehaviour* behaviour = nullptr;
        bool hadPlaybackContext = false;

    private:
        JUCE_DECLARE_NON_COPYABLE (ScopedDetachedRender)
    };
}
