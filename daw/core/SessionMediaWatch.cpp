// The session's watch of the media it plays: audio files the engine can no longer read, read
// cut short, or that came back, said by name once each; samplers that read their samples
// again when a drive returns or the program comes back to the front.
#include "daw/core/Session.h"

#include "daw/app/LostFileMapGuard.h"
#include "daw/export/DawMissingMedia.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawSamplerTimer.h"

#include "engine/graph/AudioFileCache.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"

namespace te = tracktion::engine;

namespace session_media_watch_detail
{
    constexpr int namesListed = 4;

    /** The first four names, then "…" when there are more, joined with ", ". */
    juce::String listed (const juce::StringArray& names)
    {
        juce::StringArray first;

        for (int i = 0; i < juce::jmin (namesListed, names.size()); ++i)
            first.add (names[i]);

        if (names.size() > namesListed)
            first.add (juce::String::fromUTF8 ("\xe2\x80\xa6"));

        return first.joinIntoString (", ");
    }

    /** "1.0 s of its 4.0 s are left": what a file cut short still holds. */
    juce::String cutShortDetail (const te::AudioFileCache::CutShortFile& cut)
    {
        auto seconds = [&] (juce::int64 frames)
        {
            return juce::String (cut.sampleRate > 0 ? (double) frames / cut.sampleRate : 0.0, 1) + " s";
        };

        return seconds (cut.framesLeft) + " of its " + seconds (cut.framesBefore) + " are left";
    }

    /** Every file an audio clip of the edit plays, in the arrangement or a launcher slot. */
    juce::StringArray filesClipsPlay (te::Edit& edit)
    {
        juce::StringArray paths;

        for (const auto& file : dawsession::arrangementAudioFiles (edit, nullptr, nullptr))
            paths.addIfNotAlreadyThere (file.getFullPathName());

        for (auto* track : te::getAudioTracks (edit))
            for (auto* slot : track->getClipSlotList().getClipSlots())
                if (auto* wave = slot != nullptr ? dynamic_cast<te::WaveAudioClip*> (slot->getClip()) : nullptr)
                    paths.addIfNotAlreadyThere (wave->getOriginalFile().getFullPathName());

        return paths;
    }
}

namespace dawcore
{
void Session::watchLostAudio()
{
    using namespace session_media_watch_detail;

    auto& watched = mediaWatchState;

    // Audio files the engine can no longer read, and those that came back: a file that is
    // there again is mapped afresh, so that its clips play once it reads. A file that came
    // back shorter than it was is said to be cut short, and is back only once it is whole.
    auto& cache = engineRef.getAudioFileCache();

    for (const auto& path : watched.lostPathsSeen)
        if (const juce::File file (path); file.existsAsFile())
            cache.validateFile (file);

    for (const auto& path : watched.cutPathsSeen)
        if (const juce::File file (path); file.existsAsFile() && ! watched.lostPathsSeen.contains (path))
            cache.validateFile (file);

    const auto lostPaths = cache.getLostFiles();
    const auto cutFiles = cache.getCutShortFiles();
    juce::StringArray cutPaths;

    for (const auto& cut : cutFiles)
        cutPaths.add (cut.path);

    if (lostPaths != watched.lostPathsSeen || cutPaths != watched.cutPathsSeen)
    {
        watched.lostPathsSeen = lostPaths;
        watched.cutPathsSeen = cutPaths;
        juce::StringArray names, played;
        juce::File scratchAudio;

        if (auto* openEdit = edit())
        {
            scratchAudio = openEdit->getTempDirectory (false);
            played = filesClipsPlay (*openEdit);
        }

        // The edit's own renders nobody plays are no loss to speak of.
        auto worthSaying = [&] (const juce::String& path)
        {
            return scratchAudio == juce::File() || ! juce::File (path).isAChildOf (scratchAudio) || played.contains (path);
        };

        for (const auto& path : lostPaths)
            if (worthSaying (path))
                names.addIfNotAlreadyThere (juce::File (path).getFileName());

        // A file that reads again, but only as far as it was cut.
        juce::StringArray cutNames, newlyCut;
        juce::String cutDetail;

        for (const auto& cut : cutFiles)
        {
            const auto name = juce::File (cut.path).getFileName();

            if (! worthSaying (cut.path) || names.contains (name) || cutNames.contains (name))
                continue;

            cutNames.add (name);

            if (! watched.cutFilesSeen.contains (name))
            {
                newlyCut.add (name);
                cutDetail = cutShortDetail (cut);
            }
        }

        juce::StringArray newly, back;

        for (const auto& name : names)
            if (! watched.lostFilesSeen.contains (name))
                newly.add (name);

        for (const auto& name : watched.lostFilesSeen)
            if (! names.contains (name) && ! cutNames.contains (name))
                back.addIfNotAlreadyThere (name);

        for (const auto& name : watched.cutFilesSeen)
            if (! names.contains (name) && ! cutNames.contains (name))
                back.addIfNotAlreadyThere (name);

        watched.lostFilesSeen = names;
        watched.cutFilesSeen = cutNames;

        if (! newly.isEmpty())
        {
            const bool one = newly.size() == 1;
            hostRef.watchNotice (juce::String::fromUTF8 ("\xe2\x9a\xa0 ")
                                 + (one ? juce::String ("1 audio file") : juce::String (newly.size()) + " audio files")
                                 + " can no longer be read (" + listed (newly)
                                 + juce::String::fromUTF8 (") \xe2\x80\x94 a drive unplugged, or the files moved. The clips that play ")
                                 + (one ? "it are" : "them are") + " silent until " + (one ? "it is" : "they are") + " back");
        }

        if (! newlyCut.isEmpty())
        {
            const bool one = newlyCut.size() == 1;
            hostRef.watchNotice (juce::String::fromUTF8 ("\xe2\x9a\xa0 ")
                                 + (one ? newlyCut[0] + " was cut short (" + cutDetail + ")"
                                        : juce::String (newlyCut.size()) + " audio files were cut short (" + listed (newlyCut) + ")")
                                 + juce::String::fromUTF8 (" \xe2\x80\x94 the clips that play ")
                                 + (one ? "it are silent past its end until it is whole again"
                                        : "them are silent past their ends until they are whole again"));
        }

        if (! back.isEmpty())
            hostRef.watchNotice ("audio is back: " + listed (back));

        if (! newly.isEmpty() || ! newlyCut.isEmpty() || ! back.isEmpty())
            hostRef.snapshotOwed (false);
    }

    // Plug-ins that read a file whose data went away.
    pluginFilesWatchState.look();
}

void Session::watchMissingSamples (bool inFront)
{
    auto* openEdit = edit();

    if (openEdit == nullptr)
        return;

    auto& watched = mediaWatchState;
    crashreport::refreshVolumes();
    const int arrived = crashreport::g_volumesArrived.load();
    const bool due = (watched.volumesArrivedSeen >= 0 && arrived != watched.volumesArrivedSeen) || (inFront && ! watched.wasInFront)
                  || watched.sampleRetryOwed;

    watched.volumesArrivedSeen = arrived;
    watched.wasInFront = inFront;
    watched.sampleRetryOwed = false;

    if (! due)
        return;

    // Only samples whose drive is there again are worth a read.
    const auto back = dawsession::retryMissingSamples (*openEdit, [] (const te::SimplerPlugin& sampler)
    {
        return ! crashreport::volumeOfPath (sampler.getSampleFile().getFullPathName()).second;
    });

    if (back.isEmpty())
        return;

    hostRef.watchNotice ("a sample is back: " + back.joinIntoString (", "));
    hostRef.snapshotOwed (false);
}
}
