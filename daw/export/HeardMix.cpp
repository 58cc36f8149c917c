#include "daw/export/HeardMix.h"

#include "daw/export/DawLoudness.h"
#include "daw/export/DawRenderToFile.h"
#include "daw/export/ExportLock.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace heard_mix_detail
{
    /** A copy of the edit made only to be rendered: the same tracks, clips, devices and
        media, with no transport of its own running and no undo history. Under the
        message-manager lock. */
    std::unique_ptr<te::Edit> renderCopyOf (te::Edit& edit)
    {
        te::Edit::Options o { edit.engine, edit.state.createCopy(), edit.getProjectItemID() };
        o.role = te::Edit::EditRole::forRendering;
        o.numUndoLevelsToStore = 0;
        o.editFileRetriever = edit.editFileRetriever;
        o.filePathResolver = edit.filePathResolver;
        return te::Edit::createEdit (std::move (o));
    }
}

bool dawexport::renderHeardMix (te::Engine& engine, te::Edit& edit, std::atomic<bool>& rendering, std::atomic<bool>& cancel,
                                const juce::File& file)
{
    dawsession::RenderOptions options;
    options.bitDepth = 32;
    std::unique_ptr<te::Edit> copy;
    // Marks the copy as rendering from its making on: nothing gives it a live graph of its
    // own (a device change restarts the playback of every open edit) while it exists.
    std::unique_ptr<te::Edit::ScopedRenderStatus> copyRendering;
    {
        const WorkerLock lock;

        if (! lock.held())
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

        // While the song plays or records, the musician keeps hearing it: what plays is
        // rendered from a copy of the edit, and the live transport is left alone.
        if (edit.getTransport().isPlaying() || edit.getTransport().isRecording())
        {
            copy = heard_mix_detail::renderCopyOf (edit);

            if (copy == nullptr)
            {
                rendering = false;
                return false;
            }

            copyRendering = std::make_unique<te::Edit::ScopedRenderStatus> (*copy, false);
            copy->updateMuteSoloStatuses();
        }
    }

    // Stepping on this thread, so the render never waits on the message thread.
    std::atomic<float> progress { 0.0f };
    options.progress = &progress;
    options.cancel = &cancel;
    file.getParentDirectory().createDirectory();
    const bool rendered = dawsession::renderEditToFile (engine, copy != nullptr ? *copy : edit, file, options);

    if (copy != nullptr)
    {
        // The copy's devices and tracks are let go of as the edit's own would be.
        const WorkerLock lock;
        copyRendering.reset();
        copy.reset();
    }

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
