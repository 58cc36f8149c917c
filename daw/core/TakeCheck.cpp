// The recorded takes on the edit alone: the check after every stop of recording (a new take
// that is silent from its start, or fell silent before the stop, is named on the status line;
// a track's new arrangement take becomes its assistant source unless the source it has covers
// the take) and the source that follows the take a clip plays.
#include "daw/core/TakeCheck.h"

#include "daw/app/AppBoundary.h"
#include "daw/core/Session.h"
#include "daw/core/SessionHost.h"
#include "daw/core/TrackIndex.h"
#include "daw/core/brain/RegisterErrand.h"
#include "daw/snapshot/TrackQueries.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/TransportControl.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/SourceFileReference.h"
#include "engine/model/projects/ProjectManager.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/io/AudioFormats.h"
#include "engine/playback/TransportControl.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <map>

namespace te = tracktion::engine;

namespace dawcore
{
namespace take_check_detail
{
    /** About -100 dBFS: below this everywhere, a stretch of a take counts as silent. */
    constexpr float silenceLevel = 0.00001f;
    constexpr double headS = 30.0, tailS = 10.0, coverSlackS = 0.001;

    struct Findings
    {
        juce::StringArray silent, cut;
        juce::AudioFormatManager formats;

        Findings()    { tracktion::engine::registerAudioFormats (formats); }
    };

    /** The source file of each wave clip of the edit's audio tracks, found once per check
        as the clip finds it (getOriginalFile). A take's source names a project item: the
        project is looked up once per check, not once per clip, as finding it in the list
        of known projects costs more than the rest of the check. */
    struct SourceFiles
    {
        explicit SourceFiles (te::Edit& edit)
        {
            auto context = te::SourceFileReference::contextFor (edit);

            if (! edit.filePathResolver)
                context.findProjectItemFile = [&projects = edit.engine.getProjectManager(),
                                               found = std::map<int, te::Project::Ptr>()] (te::ProjectItemID id) mutable
                {
                    auto known = found.find (id.getProjectID());

                    if (known == found.end())
                        known = found.emplace (id.getProjectID(), projects.findProjectWithId (id.getProjectID())).first;

                    auto item = known->second != nullptr ? known->second->getProjectItemForID (id) : nullptr;
                    return item != nullptr ? item->getSourceFile() : juce::File();
                };

            for (auto* track : te::getAudioTracks (edit))
                for (auto* clip : track->getClips())
                    if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip))
                    {
                        auto file = te::SourceFileReference::resolve (wave->state[te::IDs::source].toString(), context);
                        const bool isTake = appboundary::isTakeFile (file);
                        files.emplace (wave, Source { file, isTake });

                        if (isTake)
                            takes.add (file.getFullPathName());
                    }
        }

        /** The wave clip's source file (none for a clip that is not a wave clip). */
        juce::File of (te::Clip* clip) const
        {
            const auto found = files.find (clip);
            return found != files.end() ? found->second.file : juce::File();
        }

        /** The wave clip's take file, or none when its source is not a recorded take. */
        juce::File takeFileOf (te::Clip* clip) const
        {
            const auto found = files.find (clip);
            return found != files.end() && found->second.isTake ? found->second.file : juce::File();
        }

        struct Source
        {
            juce::File file;
            bool isTake = false;
        };

        std::map<const te::Clip*, Source> files;
        juce::StringArray takes;     // in track and clip order
    };

    /** The file becomes the lane's assistant source from `startS` on, registered in place of
        the lane's earlier one. */
    void takeAsSource (Session& session, te::AudioTrack& lane, const juce::File& file, double startS)
    {
        stems::registerPlayedFile (session, file, lane.getName(), {}, startS, &lane);
    }

    /** The wave clip's take file, or none when its source is not a recorded take (a slot's
        clip, which the edit's tracks do not list). */
    juce::File takeFileOf (te::Clip* clip)
    {
        if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip))
            if (auto file = wave->getOriginalFile(); appboundary::isTakeFile (file))
                return file;

        return {};
    }

    double sourceStartS (te::Clip& clip)
    {
        const auto pos = clip.getPosition();
        return std::max (0.0, pos.getStart().inSeconds() - pos.getOffset().inSeconds());
    }

    /** The largest magnitude of the first two channels over [start, start + length). */
    float peakOver (juce::AudioFormatReader& reader, juce::int64 start, juce::int64 length)
    {
        juce::Range<float> levels[2];
        const int channels = (int) juce::jlimit (1u, 2u, reader.numChannels);
        reader.readMaxLevels (start, length, levels, channels);

        float peak = 0.0f;

        for (int c = 0; c < channels; ++c)
            peak = std::max ({ peak, std::abs (levels[c].getStart()), std::abs (levels[c].getEnd()) });

        return peak;
    }

    /** Silent from the start, or (longer than head and tail together) silent at the end. */
    void testSilence (Findings& findings, const juce::File& file, const juce::String& trackName)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (findings.formats.createReaderFor (file));

        if (reader == nullptr)
            return;

        const auto rate = reader->sampleRate;
        const auto length = reader->lengthInSamples;
        const auto head = (juce::int64) (headS * rate), tail = (juce::int64) (tailS * rate);

        if (peakOver (*reader, 0, std::min (head, length)) < silenceLevel)
        {
            findings.silent.addIfNotAlreadyThere (trackName);
            return;
        }

        if (head + tail < length && peakOver (*reader, length - tail, tail) < silenceLevel)
            findings.cut.addIfNotAlreadyThere (trackName);
    }

    /** The track's source still covers the take: other clips playing the source file span
        the take, with a millisecond to spare on each side. */
    bool sourceCovers (const SourceFiles& files, te::AudioTrack& track, te::WaveAudioClip& take, const juce::String& source)
    {
        if (source.isEmpty())
            return false;

        double from = 0.0, to = 0.0;
        bool any = false;

        for (auto* clip : track.getClips())
            if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip); wave != nullptr && wave != &take
                                                                     && files.of (wave).getFullPathName() == source)
            {
                const auto s = wave->getPosition().getStart().inSeconds(), e = wave->getPosition().getEnd().inSeconds();
                from = any ? std::min (from, s) : s;
                to = any ? std::max (to, e) : e;
                any = true;
            }

        const auto pos = take.getPosition();
        return any && from <= pos.getStart().inSeconds() + coverSlackS && to >= pos.getEnd().inSeconds() - coverSlackS;
    }

    /** Every wave clip of the track's arrangement plays a recorded take. */
    bool onlyTakesOn (const SourceFiles& files, te::AudioTrack& track)
    {
        for (auto* clip : track.getClips())
            if (dynamic_cast<te::WaveAudioClip*> (clip) != nullptr && files.takeFileOf (clip) == juce::File())
                return false;

        return true;
    }
}

namespace takecheck
{
void afterStop (Session& session, SessionHost& host)
{
    using namespace take_check_detail;

    // The take is checked: the clocks' take look does not check it again, and a take that
    // runs at its next look is a new one.
    session.takeLook().noted = false;
    session.takeLook().seenRunning = false;
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    auto& knownTakes = session.knownTakes();

    Findings findings;
    const SourceFiles files (*edit);

    for (auto* track : te::getAudioTracks (*edit))
    {
        const auto name = track->getName();

        if (name.startsWith ("bus:") || name.startsWith ("return:"))
            continue;

        // The newest take not known yet (latest file time, a later clip winning a tie),
        // and the last take in clip order, known or not.
        te::WaveAudioClip *newest = nullptr, *lastTake = nullptr;
        juce::Time newestTime;

        for (auto* clip : track->getClips())
        {
            const auto file = files.takeFileOf (clip);

            if (file == juce::File())
                continue;

            auto* wave = dynamic_cast<te::WaveAudioClip*> (clip);
            lastTake = wave;

            if (knownTakes.contains (file.getFullPathName()))
                continue;

            if (const auto when = file.getLastModificationTime(); newest == nullptr || when >= newestTime)
            {
                newest = wave;
                newestTime = when;
            }
        }

        const auto source = dawsession::brainAudioSource (*track);

        if (newest == nullptr && source.isEmpty())
            newest = lastTake;

        if (newest != nullptr)
        {
            const auto file = files.of (newest);

            if (file.existsAsFile())
            {
                if (file.getFullPathName() != source && onlyTakesOn (files, *track) && ! sourceCovers (files, *track, *newest, source))
                    takeAsSource (session, *track, file, sourceStartS (*newest));

                testSilence (findings, file, name);
            }
        }

        // Slot takes are checked at every stop while they stay in their slots.
        for (auto* slot : track->getClipSlotList().getClipSlots())
            if (const auto file = takeFileOf (slot != nullptr ? slot->getClip() : nullptr); file.existsAsFile())
                testSilence (findings, file, name);
    }

    // Every take the edit's tracks play is known from here on (noteKnownTakes, from the
    // files found above).
    for (auto& take : files.takes)
        knownTakes.addIfNotAlreadyThere (take);

    const auto warn = juce::String::fromUTF8 ("\xe2\x9a\xa0 the take on ");

    if (! findings.silent.isEmpty())
        host.status (warn + findings.silent.joinIntoString (", ") + " is SILENT (check the input + gain)");
    else if (! findings.cut.isEmpty())
        host.status (warn + findings.cut.joinIntoString (", ") + " went SILENT before the stop (did the input device disconnect mid-take?)");
}

void followChoice (Session& session, const juce::String& trackId)
{
    using namespace take_check_detail;

    if (session.edit() == nullptr)
        return;

    auto* track = session.tracks().trackById (trackId);

    if (track == nullptr)
        return;

    auto& knownTakes = session.knownTakes();
    const auto current = dawsession::brainAudioSource (*track);

    if (current.isEmpty() || ! (appboundary::isTakeFile (juce::File (current)) || knownTakes.contains (current)))
        return;

    te::WaveAudioClip* first = nullptr;

    for (auto* clip : track->getClips())
        if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip))
        {
            if (wave->getOriginalFile().getFullPathName() == current)
                return;   // a clip still plays the source

            if (first == nullptr)
                first = wave;
        }

    if (first == nullptr)
        return;

    const auto file = first->getOriginalFile();

    if (! file.existsAsFile())
        return;

    takeAsSource (session, *track, file, sourceStartS (*first));
    knownTakes.addIfNotAlreadyThere (file.getFullPathName());
}

void noteKnown (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    auto& knownTakes = session.knownTakes();

    for (auto* track : te::getAudioTracks (*edit))
        for (auto* clip : track->getClips())
            if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip))
                if (const auto file = wave->getOriginalFile(); appboundary::isTakeFile (file))
                    knownTakes.addIfNotAlreadyThere (file.getFullPathName());
}

void followPlayed (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    auto& transport = edit->getTransport();

    if (transport.isRecording() || transport.isPlaying())
        return;

    for (auto* track : te::getAudioTracks (*edit))
    {
        const auto name = track->getName();

        if (! name.startsWith ("bus:") && ! name.startsWith ("return:") && dawsession::brainAudioSource (*track).isNotEmpty())
            followChoice (session, name);
    }
}

void stopped (Session& session, SessionHost& host)
{
    // The take is checked here: the watch of a session no window holds takes its last look
    // (what the take held back follows) and stops.
    host.takeStopped();
    afterStop (session, host);
}

void landed (Session& session, SessionHost& host)
{
    // A take still running keeps its watch: it stops once the take ends.
    host.takeLanded();
    afterStop (session, host);
}
}
}
