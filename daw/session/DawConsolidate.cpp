/*
 * Turns a run of clips on one track into a single rendered file and puts one clip playing that
 * file in their place. The render reads the live edit, so a scoped guard first unmutes the track,
 * isolates it and points it at the default output, then puts everything back when the scope
 * closes. The edit's clips are touched only once the file exists and the clips are seen to be
 * still there, so a refusal or a failed render costs no clip.
 */
#include "daw/session/DawConsolidate.h"

#include "daw/export/DawRenderToFile.h"
#include "daw/session/DawClipOrder.h"
#include "daw/session/DawTurnState.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/Track.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace consolidate_detail
{
    const juce::Identifier outputDevices ("OUTPUTDEVICES"), device ("DEVICE"), name ("name");

    bool isTrackOfEdit (te::Edit& edit, te::AudioTrack& track)
    {
        return te::getAudioTracks (edit).contains (&track);
    }
}

//==============================================================================
juce::File dawsession::glueFolderOf (const juce::File& editFolder)
{
    // An unknown folder stays the empty File, so it does not become a relative "Imported" path.
    return editFolder == juce::File() ? juce::File() : editFolder.getChildFile ("Imported");
}

juce::File dawsession::numberedTrackFile (const juce::File& folder, const juce::String& trackName, const juce::String& word)
{
    const auto legal = juce::File::createLegalFileName (trackName);
    auto file = folder.getChildFile (legal + " " + word + ".wav");

    // Counting starts at 2, as the unnumbered name is the first. With "Bass glued.wav" and "Bass
    // glued 2.wav" present, the loop ends at n = 3. Nothing is created here, so the name is free
    // only at the moment of the call.
    for (int n = 2; file.exists(); ++n)
        file = folder.getChildFile (legal + " " + word + " " + juce::String (n) + ".wav");

    return file;
}

juce::File dawsession::gluedFileFor (const juce::File& folder, const juce::String& trackName)
{
    return numberedTrackFile (folder, trackName, "glued");
}

//==============================================================================
dawsession::ScopedDirectOutput::ScopedDirectOutput (te::AudioTrack& t)
    : track (t), edit (t.edit)
{
    // Read before anything below is altered, since those alterations may themselves mark the edit
    // as changed.
    wasUnsaved = edit.hasChangedSinceSaved();
    wasMuted = track.isMuted (false);
    wasIsolated = track.isSoloIsolate (false);
    playedSlots = track.playSlotClips.get();

    if (wasMuted)
        track.setMute (false);

    if (! wasIsolated)
        track.setSoloIsolate (true);

    if (playedSlots)
        track.playSlotClips = false;

    if (! track.getOutput().usesDefaultAudioOut())
    {
        using namespace consolidate_detail;
        // The output's name is written straight into the track's state with no undo manager, so
        // the detour never enters the undo history. A track without a device entry keeps its
        // routing and `redirected` stays false.
        auto deviceState = track.state.getChildWithName (outputDevices).getChildWithName (device);

        if (deviceState.isValid())
        {
            previousOutput = deviceState[name];
            // The engine's own name for the default output: the render hears the track
            // itself, never the bus it is routed into.
            deviceState.setProperty (name, te::TrackOutput::getDefaultAudioOutputName(), nullptr);
            edit.updateMuteSoloStatuses();
            redirected = true;
        }
    }
}

dawsession::ScopedDirectOutput::~ScopedDirectOutput()
{
    using namespace consolidate_detail;

    // A track that left the edit while the guard lived is not touched again, so neither its
    // settings nor the edit's changed status are put back.
    if (! isTrackOfEdit (edit, track))
        return;

    if (redirected)
        track.state.getChildWithName (outputDevices).getChildWithName (device).setProperty (name, previousOutput, nullptr);

    if (playedSlots)
        track.playSlotClips = true;

    if (! wasIsolated)
        track.setSoloIsolate (false);

    if (wasMuted)
        track.setMute (true);

    if (redirected)
        edit.updateMuteSoloStatuses();

    // Must come last, because the restoring steps above can count as changes too.
    if (! wasUnsaved)
        edit.resetChangedStatus();
}

//==============================================================================
te::Clip* dawsession::consolidateClips (te::Edit& edit, te::AudioTrack& track, const juce::Array<te::Clip*>& clips,
                                        const juce::File& folder, bool openTransaction,
                                        const std::function<std::shared_ptr<void>()>& renderHold, juce::String* error)
{
    if (clips.isEmpty() || edit.getTransport().isRecording() || edit.isRendering())
        return nullptr;

    // Both ends start at the opposite extremes so that the first clip sets them. Clips at 2 to 5 s
    // and 4 to 9 s give a span of 2 to 9 s, gaps and overlaps included.
    double start = std::numeric_limits<double>::max(), end = std::numeric_limits<double>::lowest(), fileRate = 0.0;

    for (auto* clip : clips)
    {
        if (clip == nullptr || clip->getTrack() != &track)
            return nullptr;

        start = std::min (start, clip->getPosition().getStart().inSeconds());
        end = std::max (end, clip->getPosition().getEnd().inSeconds());

        // Only a rate the engine plays: a header's claim of another is no reason to render at it.
        if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip); wave != nullptr && wave->getAudioFile().isValid())
            fileRate = std::max (fileRate, wave->getAudioFile().getSampleRate());
    }

    folder.createDirectory();
    const auto file = gluedFileFor (folder, track.getName());
    bool rendered = false;

    {
        // Declared before the inner guards, so it is released after them: the track has its own
        // output back before the hold ends.
        std::shared_ptr<void> hold;

        if (renderHold)
            hold = renderHold();

        ScopedDirectOutput direct (track);
        te::Edit::UndoTransactionInhibitor inhibitor (edit);

        RenderOptions options;
        options.track = &track;
        options.clips = clips;
        options.dry = true;
        // The highest of the three wins, so no source is rendered below its own rate: a 48000
        // device with a 96000 file renders at 96000. The 44100 is a floor for a device that
        // reports less, such as 0.
        options.sampleRate = std::max ({ edit.engine.getDeviceManager().getSampleRate(), 44100.0, fileRate });
        options.bitDepth = 32;
        options.start = start;
        options.end = end;
        options.error = error;
        rendered = renderEditToFile (edit.engine, edit, file, options);
    }

    if (! rendered || ! file.existsAsFile() || file.getSize() == 0)
        return nullptr;

    // The edit may have changed during the render. The track is looked up first, and the clips are
    // compared only as pointers, so a clip that is gone is not read through.
    for (auto* clip : clips)
    {
        if (! consolidate_detail::isTrackOfEdit (edit, track) || ! track.getClips().contains (clip))
        {
            file.deleteFile();
            return nullptr;
        }
    }

    // Opened only now, so a refused or failed glue leaves no empty undo step.
    if (openTransaction)
        openUserEditStep (edit.getUndoManager(), "consolidate clips");

    for (auto* clip : clips)
        clip->removeFromParent();

    // The empty offset is right because the file begins exactly at `start`: the new clip plays it
    // from its first sample.
    const te::ClipPosition where { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) }, {} };
    auto glued = track.insertWaveClip (track.getName() + " glued", file, where, te::DeleteExistingClips::no);
    sortClipsNow (track);
    return glued.get();
}
