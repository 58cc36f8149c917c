#include "daw/export/HeardMix.h"

#include "daw/export/DawLoudness.h"
#include "daw/export/DawRenderToFile.h"
#include "daw/export/ExportLock.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

bool dawexport::renderHeardMix (te::Engine& engine, te::Edit& edit, std::atomic<bool>& rendering, std::atomic<bool>& cancel,
                                const juce::File& file)
{
    dawsession::RenderOptions options;
    options.bitDepth = 32;
    {
        const WorkerLock lock;

        if (! lock.held() || edit.getTransport().isPlaying() || edit.getTransport().isRecording())
            return false;

        // Where the music ends: the last clip that plays, as the export cuts its tail.
        edit.updateMuteSoloStatuses();

        for (auto* track : te::getAudioTracks (edit))
            if (track->isAudible())
                for (auto* clip : track->getClips())
                    if (! clip->isMuted())
                        options.contentEnd = std::max (options.contentEnd, clip->getEditTimeRange().getEnd().inSeconds());

        if (options.contentEnd <= 0.01)
            return false;

        bool idle = false;
        if (! rendering.compare_exchange_strong (idle, true))
            return false;

        // A cancel left over from an earlier export would stop this render at once.
        cancel = false;
    }

    // Stepping on this thread, so the render never waits on the message thread.
    std::atomic<float> progress { 0.0f };
    options.progress = &progress;
    options.cancel = &cancel;
    file.getParentDirectory().createDirectory();
    const bool rendered = dawsession::renderEditToFile (engine, edit, file, options);
    rendering = false;
    return rendered;
}

juce::File dawexport::heardMixFile (const void* window)
{
    return dawsession::mixMeasureDir().getChildFile ("heard " + juce::String::toHexString ((juce::pointer_sized_int) window) + ".wav");
}

juce::var dawexport::withHeardMix (juce::var params, const juce::File& heard, bool rendered)
{
    if (rendered)
        if (auto* o = params.getDynamicObject())
            o->setProperty ("mix_path", heard.getFullPathName());

    return params;
}
