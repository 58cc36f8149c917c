#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace tracktion::engine
{
class AuxSendPlugin;
class AudioTrack;
class AutomatableEditItem;
class Edit;

/** How many of each thing an edit may hold. */
struct EditLimits
{
    int maxNumTracks = 400;
    int maxClipsInTrack = 1500;
    int maxPluginsOnClip = 16;
    int maxPluginsOnTrack = 128;
    int maxNumMasterPlugins = 128;
};

/** The quality of sample-rate conversion, in the order the settings store it. */
enum class ResamplingQuality
{
    lagrange = 0,
    sincFast = 1,
    sincMedium = 2,
    sincBest = 3
};

/** What new clips start with. */
struct ClipDefaults
{
    bool useProxyFile = true;
    ResamplingQuality resamplingQuality = ResamplingQuality::lagrange;
};

/** The built-in control-surface kinds the engine may create, in this order. */
struct ControlSurfaces
{
    bool mackieMCU = true;
    bool mackieC4 = true;
    bool iconProG2 = true;
    bool tranzport = true;
    bool alphaTrack = true;
    bool remoteSL = true;
    bool remoteSLCompact = true;
    bool automap = true;
};

/** The engine's policy hooks. A program derives from this to change the policies it
    cares about; the playback graph and the edit ask these every time they need one. */
class EngineBehaviour
{
public:
    EngineBehaviour() = default;
    virtual ~EngineBehaviour() = default;

    /** Whether a hosted plug-in may be loaded at all (e.g. not when quarantined). */
    virtual bool shouldLoadPlugin (const juce::PluginDescription&)               { return true; }
    virtual bool canScanPluginsOutOfProcess()                                    { return false; }
    virtual bool autoInitialiseDeviceManager()                                   { return true; }

    virtual bool shouldProcessAuxSendWhenTrackIsMuted (AuxSendPlugin&)           { return true; }
    /** A gain to apply to a send on top of its own, or none. */
    virtual std::optional<float> getAuxSendGainTrim (AuxSendPlugin&)            { return std::nullopt; }

    virtual bool enableReadAheadForTimeStretchNodes()                           { return false; }
    virtual bool shouldPlayMidiGuideNotes()                                     { return false; }
    virtual int getNumberOfCPUsToUseForAudio()                                  { return std::max (1, juce::SystemStats::getNumCpus()); }
    virtual bool shouldProcessMutedTracks()                                     { return false; }
    virtual bool shouldTrackFeedDestinationTrackWhenSilenced (AudioTrack&)      { return false; }

    /** The file pattern of new recordings; %projectdir%, %edit%, %track% and %take% are filled in. */
    virtual juce::String getDefaultAudioRecordingFilePattern() const           { return "%projectdir%/recordings/%track%_%take%"; }

    virtual EditLimits getEditLimits()                                          { return {}; }

    /** Whether the item's automation follows the beats when the tempo changes. */
    virtual bool remapsAutomationOnTempoChange (AutomatableEditItem&)           { return true; }

    /** Whether the playback graph should wait before it is built again for the changes made
        to the edit: true while a burst of changes is still being made (a gesture held, an
        assistant's turn running), so that the whole burst costs one rebuild. A change waits
        at most EditPlaybackContext::longestRebuildHoldMs. */
    virtual bool shouldHoldPlaybackRebuilds (Edit&)                              { return false; }

    virtual bool newClipsFollowKeyFromTheirRootNote()                            { return false; }
    virtual bool autoAddClipEdgeFades()                                          { return false; }
    virtual ClipDefaults getClipDefaults()                                       { return {}; }
    virtual ControlSurfaces getDesiredControlSurfaces()                          { return {}; }

    JUCE_DECLARE_NON_COPYABLE (EngineBehaviour)
};

} // namespace tracktion::engine
