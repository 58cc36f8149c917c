#include "daw/session/DawBounce.h"
#include "daw/export/DawRenderToFile.h"
#include "daw/export/ExportBorrow.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawConsolidate.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace dawbounce_detail
{

    constexpr double shortestRange = 0.001;

    juce::String bounceTrackName (te::Edit& edit, const juce::String& source)
    {
        const auto taken = [&edit] (const juce::String& name)
        {
            for (auto* track : te::getAudioTracks (edit))
                if (track->getName() == name)
                    return true;

            return false;
        };

        auto name = source + " bounce";

        for (int n = 2; taken (name); ++n)
            name = source + " bounce " + juce::String (n);

        return name;
    }
}

juce::File dawsession::bounceFileFor (const juce::File& folder, const juce::String& trackName)
{
    return numberedTrackFile (folder, trackName, "bounce");
}

tracktion::engine::AudioTrack* dawsession::bounceRangeToNewTrack (te::Edit& edit, te::AudioTrack& source, double start,
                                                                  double end, const juce::File& folder,
                                                                  te::DeviceChainPlugin** chainOut,
                                                                  const std::function<std::shared_ptr<void>()>& renderHold,
                                                                  juce::String* error)
{
    namespace te = tracktion::engine;

    if (end - start <= dawbounce_detail::shortestRange)
        return nullptr;

    // The render door: the user is told why by the window.
    if (edit.getTransport().isRecording() || edit.isRendering())
        return nullptr;

    folder.createDirectory();
    const auto file = bounceFileFor (folder, source.getName());
    bool rendered = false;

    {
        std::shared_ptr<void> hold;

        if (renderHold)
            hold = renderHold();

        ScopedDirectOutput direct (source);
        RenderOptions options;
        options.track = &source;
        options.bitDepth = 32;
        options.start = start;
        options.end = end;
        options.error = error;
        rendered = renderEditToFile (edit.engine, edit, file, options);
    }

    // Every failure takes the file this call named with it: nothing else uses it.
    if (! rendered || ! file.existsAsFile() || file.getSize() == 0 || ! editHasTrack (edit, &source))
    {
        file.deleteFile();
        return nullptr;
    }

    openUserEditStep (edit.getUndoManager(), "bounce to new track");
    const auto name = dawbounce_detail::bounceTrackName (edit, source.getName());
    auto* track = addBlankAudioTrack (edit, name, chainOut);

    if (track == nullptr)
    {
        file.deleteFile();
        return nullptr;
    }

    edit.moveTrack (track, te::TrackInsertPoint (source.getParentTrack(), &source));
    const te::ClipPosition where { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) }, {} };
    track->insertWaveClip (name, file, where, te::DeleteExistingClips::no);
    return track;
}
