/*
 * Chooses the text a clip stores for its media file and converts absolute paths already stored in
 * an edit. relativiseProjectSources walks the clips of the audio tracks and hands each to
 * relativise, which filters out what must stay and takes the new text from storedSourceFor, so new
 * and converted sources follow one rule.
 */
#include "DawProjectSources.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"

namespace te = tracktion::engine;

// The base is the edit file's folder, not the project folder: with the edit in /p/songs and the
// file at /p/audio/a.wav, the text is ../audio/a.wav.
juce::String dawsession::storedSourceFor (te::Edit& edit, const juce::File& file, const juce::File& projectFolder)
{
    auto editFile = edit.getEditFile();

    if (editFile != juce::File() && projectFolder.isDirectory() && file.isAChildOf (projectFolder))
        return file.getRelativePathFrom (editFile.getParentDirectory());

    return file.getFullPathName();
}

namespace daw_project_sources_detail
{
    static bool relativise (te::Edit& edit, te::Clip* clip, const juce::File& projectFolder)
    {
        auto* wave = dynamic_cast<te::WaveAudioClip*> (clip);

        if (wave == nullptr)
            return false;

        auto source = wave->state.getProperty ("source").toString();

        if (! juce::File::isAbsolutePath (source))
            return false;

        juce::File file (source);

        if (! file.isAChildOf (projectFolder))
            return false;

        auto stored = dawsession::storedSourceFor (edit, file, projectFolder);

        // An absolute answer means no relative form exists, for instance while the edit has no
        // file yet.
        if (stored == source || juce::File::isAbsolutePath (stored))
            return false;

        wave->state.setProperty ("source", stored, nullptr);
        return true;
    }
}

int dawsession::relativiseProjectSources (te::Edit& edit, const juce::File& projectFolder)
{
    using namespace daw_project_sources_detail;
    int changed = 0;

    for (auto* track : te::getAudioTracks (edit))
    {
        for (auto* clip : track->getClips())
            changed += relativise (edit, clip, projectFolder) ? 1 : 0;

        // A slot without a clip passes null, which the cast in relativise turns into "not
        // changed".
        for (auto* slot : track->getClipSlotList().getClipSlots())
            changed += relativise (edit, slot->getClip(), projectFolder) ? 1 : 0;
    }

    return changed;
}
