/*
 * Finds sound files that an edit refers to but the disk does not hold, and words the finding as a
 * refusal for a render. findMissingMedia walks clips, key-zone samplers, drum pads and track
 * instruments into one list of records; missingArrangementAudio filters that list down to
 * arrangement clips, and missingAudioRefusal turns the names into a sentence. One Existence cache
 * spans one walk, so its answers are a snapshot that ends with the call. arrangementAudioFiles
 * stands apart: it lists source files whether or not they exist.
 */
#include "DawMissingMedia.h"

#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/io/AudioFileChecks.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/projects/ProjectManager.h"
#include "engine/plugins/SamplerPlugin.h"

#include <map>

namespace te = tracktion::engine;

namespace missing_media_detail
{
    static const juce::Identifier sourceProp { "source" };

    /** Whether files exist as regular files (a folder, a device or a FIFO plays nothing),
        asked of the file system once per path in one walk (an edit plays the same file from
        many clips). */
    struct Existence
    {
        bool operator() (const juce::File& file)
        {
            // The insertion succeeds just for a path not seen before, so the disk is asked on that
            // first call and later calls return the stored answer. A file that comes back during a
            // walk still counts as missing until the next one.
            auto [at, added] = known.try_emplace (file.getFullPathName(), false);
            if (added)
                at->second = te::audiocheck::isRegularFile (file);
            return at->second;
        }

        std::map<juce::String, bool> known;
    };

    static void lookAtClip (te::Edit& edit, te::Clip* clip, Existence& exists, std::vector<dawsession::MissingMedia>& out)
    {
        auto* wave = dynamic_cast<te::WaveAudioClip*> (clip);

        // MIDI and other clips without an audio source file are passed over.
        if (wave == nullptr)
            return;

        auto reference = wave->getSourceFileReference();
        const auto file = reference.getFile();

        // A reference that resolves to a file is judged by the disk alone; the library lookup
        // further down is for references that resolve to nothing.
        if (file != juce::File())
        {
            if (! exists (file))
                out.push_back ({ wave, nullptr, nullptr, -1, file.getFileName(), file.getFullPathName() });

            return;
        }

        const auto source = reference.getSource();

        // A clip with no source at all has nothing to relink, so it is not reported.
        if (source.isEmpty())
            return;

        // A library item the project cannot find: its stored path when the item is known.
        juce::String path;

        if (reference.isUsingProjectReference())
            if (auto item = edit.engine.getProjectManager().getProjectItem (reference.getSourceProjectItemID()))
                path = item->getSourceFile().getFullPathName();

        // Backslashes become slashes first, so a path stored on Windows still yields its last
        // part: "D:\Drums\kick.wav" gives "kick.wav". An unknown item leaves the path empty, and
        // the clip's own name stands in.
        auto name = path.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);

        if (name.isEmpty())
            name = wave->getName();

        out.push_back ({ wave, nullptr, nullptr, -1, name, path.isNotEmpty() ? path : "library item " + source });
    }

    static void lookAtSample (te::SimplerPlugin& simpler, int index, std::vector<dawsession::MissingMedia>& out)
    {
        const auto path = simpler.state[sourceProp].toString();

        // juce::File expects an absolute path, so an empty or relative value is left out before
        // the file is built, not reported as missing.
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            return;

        const juce::File file (path);

        if (! te::audiocheck::isRegularFile (file))
            out.push_back ({ nullptr, nullptr, &simpler, index, file.getFileName(), file.getFullPathName() });
    }

    // A null track or null clip list means no restriction; when both are given, a clip must
    // satisfy both.
    static bool isWanted (te::Clip& clip, te::AudioTrack* track, const juce::Array<te::Clip*>* clips)
    {
        return (track == nullptr || clip.getTrack() == track) && (clips == nullptr || clips->contains (&clip));
    }
}

std::vector<dawsession::MissingMedia> dawsession::findMissingMedia (te::Edit& edit)
{
    using namespace missing_media_detail;
    std::vector<MissingMedia> missing;
    Existence exists;

    for (auto* track : te::getAudioTracks (edit))
    {
        for (auto* clip : track->getClips())
            lookAtClip (edit, clip, exists, missing);

        for (auto* slot : track->getClipSlotList().getClipSlots())
            for (auto* clip : slot->getClips())
                lookAtClip (edit, clip, exists, missing);
    }

    for (auto* plugin : keyzoneSamplers (edit))
    {
        auto* sampler = dynamic_cast<te::SamplerPlugin*> (plugin);

        if (sampler == nullptr)
            continue;

        // A sound names its file by "source" (relative paths against the edit's file).
        for (int i = 0; i < sampler->getNumSounds(); ++i)
            if (sampler->getSoundMedia (i).isNotEmpty())
                if (const auto file = sampler->getSoundFile (i); file != juce::File() && ! exists (file))
                    missing.push_back ({ nullptr, sampler, nullptr, i, file.getFileName(), file.getFullPathName() });
    }

    // The pad's note goes into the record's index, which tells pads of one rack apart.
    for (auto& [simpler, note] : drumRackPadSimplers (edit))
        lookAtSample (*simpler, note, missing);

    for (auto* track : te::getAudioTracks (edit))
        if (auto* simpler = dynamic_cast<te::SimplerPlugin*> (trackInstrument (*track)))
            lookAtSample (*simpler, -1, missing);

    return missing;
}

juce::StringArray dawsession::missingArrangementAudio (te::Edit& edit, te::AudioTrack* track, const juce::Array<te::Clip*>* clips)
{
    juce::StringArray names;

    for (auto& record : findMissingMedia (edit))
    {
        // Sampler records carry no clip, so the null test must come before the two uses of it.
        // Clips in launcher slots are dropped because this list is about the arrangement.
        if (record.clip == nullptr || record.clip->getClipSlot() != nullptr
            || ! missing_media_detail::isWanted (*record.clip, track, clips))
            continue;

        names.addIfNotAlreadyThere (record.name.isNotEmpty() ? record.name : record.clip->getName());
    }

    return names;
}

// The count covers the whole list while at most four names are shown: six names give "6 audio
// files are missing (a, b, c, d, …)".
juce::String dawsession::missingAudioRefusal (const juce::StringArray& names)
{
    const auto n = names.size();

    if (n == 0)
        return {};

    juce::StringArray shown;

    for (int i = 0; i < juce::jmin (n, 4); ++i)
        shown.add (names[i]);

    if (n > 4)
        shown.add (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")));

    return juce::String (n) + (n == 1 ? " audio file is" : " audio files are") + " missing (" + shown.joinIntoString (", ")
         + juce::String (juce::CharPointer_UTF8 (") \xe2\x80\x94 relink or remove the clips that play "))
         + (n == 1 ? "it" : "them") + ", then render again";
}

// Works on the original file of a clip and does not ask whether it exists. A render takes this
// list before it starts, and renderWatchFailure goes through it afterwards to name the file that
// failed.
juce::Array<juce::File> dawsession::arrangementAudioFiles (te::Edit& edit, te::AudioTrack* track, const juce::Array<te::Clip*>* clips)
{
    juce::Array<juce::File> files;

    for (auto* audioTrack : te::getAudioTracks (edit))
    {
        if (track != nullptr && audioTrack != track)
            continue;

        for (auto* clip : audioTrack->getClips())
            if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip); wave != nullptr && (clips == nullptr || clips->contains (clip)))
                if (auto file = wave->getOriginalFile(); file != juce::File())
                    files.addIfNotAlreadyThere (file);
    }

    return files;
}
