// The session's own operations on its tracks and the song: names no track has, the refusal
// for a name that names none, the outputs that follow a track's rename or removal, and the
// song's tempo.
#include "daw/core/Session.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTrackNames.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/tempo/TempoSequence.h"

namespace te = tracktion::engine;

namespace session_tracks_detail
{
    // Bounds for the tempo a caller may set through applyGlobalTempo: a request for 10 becomes 20,
    // one for 400 becomes 300.
    constexpr double minBpm = 20.0, maxBpm = 300.0;
}

namespace dawcore
{
// A bare name also counts as taken when a routing lane carries it behind its prefix: with
// "bus:Drums" in the edit, "Drums" is taken. The comparison is case-sensitive, so "drums" is still
// free.
bool Session::trackNameTaken (const juce::String& name) const
{
    auto* e = edit();

    if (e == nullptr || dawsession::isReservedTrackName (name))
        return true;

    for (auto* track : te::getAudioTracks (*e))
    {
        const auto trackName = track->getName();

        if (trackName == name || trackName == "bus:" + name || trackName == "return:" + name)
            return true;
    }

    return false;
}

// Callers pass alsoTaken to rule out names held somewhere other than the edit's tracks; it may be
// empty, and then the edit alone decides.
juce::String Session::uniqueTrackName (const juce::String& name, const std::function<bool (const juce::String&)>& alsoTaken) const
{
    const auto taken = [this, &alsoTaken] (const juce::String& candidate)
    {
        return trackNameTaken (candidate) || (alsoTaken != nullptr && alsoTaken (candidate));
    };

    auto base = name.trim();

    if (base.isEmpty())
        base = "Audio";

    // A ':' would read as a routing lane's prefix, so "bus:Drums" goes on as "bus-Drums".
    base = dawsession::fitTrackName (base.replaceCharacter (':', '-'), {});

    if (base.isEmpty())
        base = "Audio";

    if (! taken (base))
        return base;

    // Counting starts at 2 because the plain name stands for the first. Each candidate is built
    // from base, not from the candidate before it, so with "Bass" and "Bass 2" taken the result is
    // "Bass 3", not "Bass 2 3".
    for (int n = 2;; ++n)
    {
        auto candidate = dawsession::fitTrackName (base, " " + juce::String (n));

        if (! taken (candidate))
            return candidate;
    }
}

// Gives the lowest free number, so gaps are filled: with "Audio 1" and "Audio 3" present the
// answer is "Audio 2".
juce::String Session::nextDefaultTrackName() const
{
    auto* e = edit();

    if (e == nullptr)
        return {};

    const auto tracks = te::getAudioTracks (*e);
    juce::String name;

    for (int n = 1; name.isEmpty(); ++n)
    {
        const auto candidate = "Audio " + juce::String (n);
        bool used = false;

        for (auto* track : tracks)
            used = used || track->getName() == candidate;

        if (! used)
            name = candidate;
    }

    return name;
}

juce::String Session::noChannel (const juce::String& name) const
{
    // If a bus and a return both have the name, the hint names the bus, which is tried first.
    if (auto* e = edit())
        for (auto* kind : { "bus", "return" })
            if (dawsession::freezeTargetByName (*e, juce::String (kind) + ":" + name) != nullptr)
                return "no track " + name + " (a " + kind + " is addressed as " + kind + ":" + name + ")";

    return "no track " + name;
}

// Has to run while the lane is still in the edit, since it matches by the lane's name and by its
// address.
void Session::releaseOutputsInto (te::AudioTrack& lane, juce::UndoManager& undo)
{
    auto* e = edit();

    if (e == nullptr)
        return;

    // Tracks that played into this lane go back to the default output, their stored target gone.
    const auto oldTarget = "track:" + lane.getName();

    for (auto* other : te::getAudioTracks (*e))
        if (other != &lane && other->state.getProperty (storedids::outputTarget).toString() == oldTarget)
        {
            other->state.removeProperty (storedids::outputTarget, &undo);
            other->getOutput().setOutputToDefaultDevice (false);
        }

    // The second pass goes by the live routing, and so catches a track that feeds the lane without
    // a matching stored target.
    for (auto* other : te::getAudioTracks (*e))
        if (other != &lane && other->getOutput().getDestinationTrack() == &lane)
            other->getOutput().setOutputToDefaultDevice (false);
}

// The old name is a parameter because renameTrack has already renamed the lane by now. Only the
// stored text changes here; live outputs are left alone.
void Session::retargetOutputs (te::AudioTrack& lane, const juce::String& oldName, const juce::String& newName,
                               juce::UndoManager& undo)
{
    auto* e = edit();

    if (e == nullptr)
        return;

    // Tracks that play into this one name it in their stored output target.
    for (auto* other : te::getAudioTracks (*e))
        if (other != &lane && other->state.getProperty (storedids::outputTarget).toString() == "track:" + oldName)
            other->state.setProperty (storedids::outputTarget, "track:" + newName, &undo);
}

void Session::applyGlobalTempo (double bpm, double atSeconds)
{
    auto* e = edit();

    if (e == nullptr)
        return;

    // The user set the tempo: the grid follows no detected tempo from now on.
    e->state.setProperty (storedids::userTempo, true, nullptr);
    mixResultState.userTempo = true;
    auto& sequence = e->tempoSequence;

    if (sequence.getNumTempos() == 0)
        return;

    // A negative time means the song's first tempo; otherwise the tempo in force at that time is
    // changed, with no new one inserted.
    auto& tempo = atSeconds >= 0 ? sequence.getTempoAt (te::TimePosition::fromSeconds (atSeconds)) : *sequence.getTempo (0);
    const double oldBpm = tempo.getBpm();
    tempo.setBpm (juce::jlimit (session_tracks_detail::minBpm, session_tracks_detail::maxBpm, bpm));
    // The tempo is read back so the host hears the limited value, not the one asked for.
    hostRef.tempoChanged (tempo.getStartTime().inSeconds(), oldBpm, tempo.getBpm());
}
}
