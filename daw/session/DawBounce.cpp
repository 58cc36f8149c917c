#include "daw/session/DawBounce.h"
#include "daw/export/DawRenderToFile.h"
#include "daw/export/ExportBorrow.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawConsolidate.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/PluginCache.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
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

    /** The print plays where its source played: into the track (a bus) it fed, and into the
        returns it sent to, at the same levels and on the same side of the fader. The render
        holds the source's own chain, not what its output and sends fed, and its fader: a
        pre-fader send on the print hears the source's fader in the print, so its level
        gives that fader's gain back (as far as a send's range reaches). */
    void keepOutputOf (te::AudioTrack& source, te::AudioTrack& print)
    {
        if (auto* into = source.getOutput().getDestinationTrack())
            print.getOutput().setOutputToTrack (into);

        auto& list = source.pluginList;
        auto* volume = source.getVolumePlugin();
        const int fader = list.indexOf (volume);
        const float faderDb = volume != nullptr ? volume->getVolumeDb() : 0.0f;

        for (int i = 0; i < list.size(); ++i)
            if (auto* send = dynamic_cast<te::AuxSendPlugin*> (list[i]))
            {
                auto copy = print.edit.getPluginCache().createNewPlugin (te::AuxSendPlugin::xmlTypeName, {});

                if (auto* made = dynamic_cast<te::AuxSendPlugin*> (copy.get()))
                {
                    const bool preFader = fader >= 0 && i < fader;
                    made->setBusNumber (send->getBusNumber());
                    made->setGainDb (preFader ? send->getGainDb() - faderDb : send->getGainDb());
                    print.pluginList.insertPlugin (copy, dawsession::sendInsertIndex (print, preFader));
                }
            }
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
    dawbounce_detail::keepOutputOf (source, *track);
    const te::ClipPosition where { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) }, {} };
    track->insertWaveClip (name, file, where, te::DeleteExistingClips::no);
    return track;
}
