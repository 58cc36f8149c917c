// The stems the brain holds as the session keeps them, and clips moved onto the project's
// copy of a stem the brain made.
#include "daw/core/brain/StemRegistry.h"
#include "daw/core/brain/CoeditQueue.h"

#include "daw/agent/ProjectWavs.h"
#include "daw/app/StoredIds.h"
#include "daw/core/Session.h"
#include "daw/core/brain/MixResults.h"
#include "daw/session/DawLauncherWatch.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawProjectSources.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/io/AudioFormats.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace dawcore::stems
{
namespace
{
    namespace te = tracktion::engine;

    /** The audio facts of a file: its sample rate and length in seconds; false when it
        does not open as audio. */
    bool readAudioFacts (const juce::File& file, double& rate, double& seconds)
    {
        juce::AudioFormatManager formats;
        te::registerAudioFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        // The rate check also keeps the division below from running on zero.
        if (reader == nullptr || reader->sampleRate <= 0)
            return false;

        rate = reader->sampleRate;
        seconds = (double) reader->lengthInSamples / reader->sampleRate;
        return true;
    }
}

// The path and the start stand on two lines of one string, the start with four decimals: a clip at
// 1.5 s ends in "1.5000", one at -0.2 s in "0.0000". Starts that round to the same four decimals
// give the same registration.
juce::String registration (const juce::String& path, double startS)
{
    return path + "\n" + juce::String (juce::jmax (0.0, startS), 4);
}

bool repointRegisteredClips (Session& session, const juce::String& trackId, const juce::File& oldFile, const juce::String& wav)
{
    auto* edit = session.edit();
    const auto folder = session.folder();

    if (edit == nullptr || wav.isEmpty() || oldFile == juce::File())
        return false;

    // Only the project's own copy, never a path the brain points outside the folder.
    const auto copy = dawagent::wavInsideProject (folder, wav);

    // An old file already inside the project folder stays as it is; only clips that play from
    // outside it are moved.
    if (copy == juce::File() || copy == oldFile || ! copy.existsAsFile() || oldFile.isAChildOf (folder))
        return false;

    auto* track = session.tracks().trackById (trackId);

    if (track == nullptr)
        return false;

    // The copy must be the same audio as the file it stands for.
    if (oldFile.existsAsFile())
    {
        // This comparison needs the old file on disk; once that is gone, the copy is accepted on
        // its place and existence alone.
        double oldRate = 0, oldLength = 0, newRate = 0, newLength = 0;

        // The rates must match exactly, while the lengths may differ by a millisecond: at 44100
        // Hz, 44 samples more or less pass and 45 do not.
        if (! readAudioFacts (oldFile, oldRate, oldLength) || ! readAudioFacts (copy, newRate, newLength)
             || oldRate != newRate || std::abs (oldLength - newLength) > 0.001)
            return false;
    }

    const auto source = dawsession::storedSourceFor (*edit, copy, folder);
    bool moved = false;

    for (auto* clip : track->getClips())
        if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip); wave != nullptr && wave->getOriginalFile() == oldFile)
        {
            // Written without an undo manager, so the move makes no undo step and Edit > Undo does
            // not bring the old file back.
            wave->state.setProperty ("source", source, nullptr);
            moved = true;
        }

    // False also when no clip on the track played the old file, so the caller goes on naming the
    // old path.
    return moved;
}

void registered (Session& session, const juce::String& stem, const juce::String& path, const juce::String& wav,
                 bool changed, double startS)
{
    auto& link = session.brainLink();
    auto& mix = session.mixResults();
    link.brainStemNames.addIfNotAlreadyThere (stem);
    // try_emplace leaves facts already held for the stem untouched; a stem registered again does
    // not lose them.
    mix.brainFacts.try_emplace (stem);

    // Clips moved onto the project's copy play the same audio the brain holds.
    const bool repointed = repointRegisteredClips (session, stem, juce::File (path), wav);
    // This follows the repointing because its outcome decides the path: the project copy's if a
    // clip moved, else the one the brain was given.
    link.registeredStems[stem] = registration (repointed ? dawagent::wavInsideProject (session.folder(), wav).getFullPathName()
                                                         : path, startS);

    // A stem that comes after the readout is heard too, while the grid still follows the
    // song: the session timer reads the song out again.
    if (changed && link.autoReadoutTicks < 0 && ! (mix.gridTempoSettled && mix.gridKeySettled))
        link.autoReadoutTicks = 0;
}

// Without an edit the list is empty, which reads as "no track plays anything"; callers that retire
// stems check for an edit first.
juce::StringArray playedByTracks (Session& session)
{
    juce::StringArray names;

    if (auto* edit = session.edit())
        for (auto* track : te::getAudioTracks (*edit))
            if (! dawsession::isMidiTrack (*track))
                names.add (track->getName());

    return names;
}

void takeOutOfTheMix (Session& session, const juce::StringArray& stems)
{
    auto* edit = session.edit();

    if (stems.isEmpty() || edit == nullptr)
        return;

    auto& s = session.mixResults();
    juce::StringArray allNames;

    // MIDI tracks count here, unlike in playedByTracks: a stem whose name a MIDI track bears
    // leaves the mix but is not remembered in takenOutStems.
    for (auto* track : te::getAudioTracks (*edit))
        allNames.add (track->getName());

    // The loop removes names from brainStems, so `stems` must be a list of its own and not a
    // reference to that one; both callers here pass a local array.
    for (const auto& stem : stems)
    {
        coedits::carried (session, mixresults::stemCoeditHead (stem) + "&excluded=true");
        s.brainStems.removeString (stem);

        // Marking the strip here keeps the watch from choosing the stem again.
        if (auto known = s.brainStrips.find (stem); known != s.brainStrips.end())
            known->second.excluded = true;

        if (! allNames.contains (stem))
            s.takenOutStems.addIfNotAlreadyThere (stem);
    }

    juce::StringArray listed;

    // Six stems are counted as 6 but listed as the first four and an ellipsis.
    for (int i = 0; i < juce::jmin (4, stems.size()); ++i)
        listed.add (stems[i]);

    session.host().feed (juce::String::fromUTF8 ("\xc2\xb7 ") + juce::String (stems.size())
                         + (stems.size() == 1 ? " stem that no track plays was" : " stems that no track plays were")
                         + " taken out of the mix (" + listed.joinIntoString (", ")
                         + (stems.size() > 4 ? juce::String::fromUTF8 ("\xe2\x80\xa6") : juce::String()) + ")");
}

void retireNoTrackPlays (Session& session, const juce::var& strip, const juce::StringArray& alsoPlayed)
{
    auto* entries = strip.getDynamicObject();

    if (entries == nullptr || session.edit() == nullptr)
        return;

    // Names of renames still on their way count as played, or a stem would be dropped just because
    // the brain and the edit know its track by different names for a moment.
    auto played = playedByTracks (session);
    played.addArray (alsoPlayed);
    const auto& takenOut = session.mixResults().takenOutStems;
    juce::StringArray gone;

    for (const auto& p : entries->getProperties())
    {
        const auto stem = p.name.toString();

        // Names with a colon and the master are not plain stems and stay, whatever the tracks are
        // called. A strip without an "excluded" property counts as included.
        if (! stem.containsChar (':') && ! stem.equalsIgnoreCase ("master") && ! (bool) p.value.getProperty ("excluded", false)
             && ! played.contains (stem) && ! takenOut.contains (stem))
            gone.add (stem);
    }

    takeOutOfTheMix (session, gone);
}

bool underWay (Session& session)
{
    if (session.errands().isRunning() || session.brain().flushInFlight.load() || ! session.errandQueues().afterTurnJobs.empty())
        return true;

    auto& queues = session.errandQueues();
    {
        // Each lock is held only for its own block, so no two of these three are held together and
        // their order cannot deadlock here.
        const juce::ScopedLock sl (queues.registerLock);

        if (! queues.registerQueue.isEmpty() || ! queues.restoreStems.isEmpty())
            return true;
    }
    {
        const juce::ScopedLock sl (queues.renameLock);

        if (! queues.pendingRenames.isEmpty())
            return true;
    }

    auto& link = session.brain();
    const juce::ScopedLock sl (link.coeditLock);
    return ! link.coeditQueue.isEmpty();
}

void watch (Session& session, double nowMs)
{
    if (session.edit() == nullptr || ! session.mixResults().brainChainsSeen)
        return;

    watchNoTrackPlays (session, underWay (session), nowMs);
}

juce::StringArray owedRenameNames (Session& session)
{
    juce::StringArray names;

    for (const auto& rename : session.errandQueues().owedRenames())
    {
        // An owed rename is one string, old name, newline, new name: "Vox\nLead" gives "Vox" and
        // "Lead".
        names.add (rename.upToFirstOccurrenceOf ("\n", false, false));
        names.add (rename.fromFirstOccurrenceOf ("\n", false, false));
    }

    return names;
}

void watchNoTrackPlays (Session& session, bool busy, double nowMs)
{
    auto& s = session.mixResults();

    if (session.edit() == nullptr || ! s.brainChainsSeen)
        return;

    // Whatever is under way may give a stem its track back: the dwell starts over after it.
    if (busy)
    {
        // Clearing every entry means a stem must wait the full dwell again after the work ends,
        // not just what was left of it.
        s.stemDwell.clear();
        return;
    }

    const auto played = playedByTracks (session);
    juce::StringArray candidates;

    for (const auto& stem : s.brainStems)
    {
        const auto strip = s.brainStrips.find (stem);

        // A stem whose strip has not arrived is no candidate, since whether it is excluded is not
        // known yet.
        if (! stem.containsChar (':') && ! stem.equalsIgnoreCase ("master") && ! played.contains (stem)
             && ! s.takenOutStems.contains (stem) && strip != s.brainStrips.end() && ! strip->second.excluded)
            candidates.addIfNotAlreadyThere (stem);
    }

    // A stem that got its track back loses its entry, so its wait starts from zero if the track
    // goes again. Erasing returns the next iterator, which keeps the loop valid.
    for (auto it = s.stemDwell.begin(); it != s.stemDwell.end();)
        it = candidates.contains (it->first) ? std::next (it) : s.stemDwell.erase (it);

    // The setting is in seconds and the clock in milliseconds: 0.2 is raised to 0.5 and gives 500
    // ms.
    const double dwellMs = juce::jmax (dawsession::g_stemNoTrackDwellSeconds, 0.5) * 1000.0;
    juce::StringArray taken;

    for (const auto& stem : candidates)
    {
        // The first look only stores the time, and later ones leave it alone. With a dwell of 500
        // ms and a first look at 10000, the stem stays at 10400 and is taken at 10500.
        const auto [entry, isNew] = s.stemDwell.try_emplace (stem, nowMs);

        if (! isNew && nowMs - entry->second >= dwellMs)
            taken.add (stem);
    }

    for (const auto& stem : taken)
        s.stemDwell.erase (stem);

    takeOutOfTheMix (session, taken);
}

void refused (Session& session, const juce::String& stem, const juce::String& path, const juce::String& note)
{
    session.host().feed (note);
    // The registration goes even when no edit is open; only the track's mark below needs one.
    session.brainLink().registeredStems.erase (stem);

    // The track no longer counts the file as a source the brain holds.
    auto* edit = session.edit();

    if (stem.isEmpty() || edit == nullptr)
        return;

    // Both name and path must match, so a track that has since taken another source keeps its
    // mark. The change makes no undo step.
    for (auto* track : te::getAudioTracks (*edit))
        if (track->getName() == stem && dawsession::brainAudioSource (*track) == path)
            track->state.setProperty (storedids::brainSource, juce::String(), nullptr);
}
}
