#pragma once

#include "daw/plugins/PluginGuard.h"

#include "engine/model/EngineBehaviour.h"

#include <atomic>

namespace dawsession
{
    /** The engine's policy hooks for the workstation: quarantined plug-ins stay out, return
        solo keeps muted sends alive, device chains trim the sends after them, and the live
        preferences choose cores, clip edge fades and resampling quality. */
    class DawEngineBehaviour : public tracktion::engine::EngineBehaviour
    {
    public:
        /** Loads the quarantine list from the guard's default paths. */
        DawEngineBehaviour();
        ~DawEngineBehaviour() override;

        /** Reloads the quarantine list (after the quarantine changed). */
        void refreshQuarantine (const dawguard::GuardPaths&);

        /** True while at least one return track is soloed; written by the window's
            return-solo synchronisation, which then restarts playback. */
        std::atomic<bool> returnSoloActive { false };

        /** The number of detached renders running (raised and lowered by export). */
        std::atomic<int> detachedRenders { 0 };

        /** Quarantined plug-in names, compared without regard to case. */
        juce::StringArray quarantined;

        bool shouldLoadPlugin (const juce::PluginDescription&) override;
        bool canScanPluginsOutOfProcess() override                       { return true; }
        bool autoInitialiseDeviceManager() override                      { return false; }
        bool shouldProcessAuxSendWhenTrackIsMuted (tracktion::engine::AuxSendPlugin&) override;
        std::optional<float> getAuxSendGainTrim (tracktion::engine::AuxSendPlugin&) override;
        bool enableReadAheadForTimeStretchNodes() override;
        bool shouldPlayMidiGuideNotes() override                         { return true; }
        int getNumberOfCPUsToUseForAudio() override;
        bool shouldProcessMutedTracks() override;
        bool shouldTrackFeedDestinationTrackWhenSilenced (tracktion::engine::AudioTrack&) override;
        juce::String getDefaultAudioRecordingFilePattern() const override;
        tracktion::engine::EditLimits getEditLimits() override;
        bool remapsAutomationOnTempoChange (tracktion::engine::AutomatableEditItem&) override;
        bool newClipsFollowKeyFromTheirRootNote() override               { return false; }
        /** While the assistant's turn runs or a mouse button is held down (a drag). */
        bool shouldHoldPlaybackRebuilds (tracktion::engine::Edit&) override;
        bool autoAddClipEdgeFades() override;
        tracktion::engine::ClipDefaults getClipDefaults() override;
        tracktion::engine::ControlSurfaces getDesiredControlSurfaces() override;

    private:
        JUCE_DECLARE_NON_COPYABLE (DawEngineBehaviour)
    };
}
