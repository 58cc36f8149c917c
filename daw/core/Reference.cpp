// The loaded reference track: the brain's match taken and its brief, the reference the edit
// stores owed again at an opening, and listening to it in place of the mix.
#include "daw/core/Reference.h"

#include "daw/app/AppBoundary.h"
#include "daw/core/ReferencePlay.h"
#include "daw/core/Session.h"
#include "daw/core/brain/TurnInputs.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>
#include <cmath>

namespace dawcore::reference
{
// The path, advice, loudness and brief of the previous reference stay until take replaces them;
// `matched` is what tells whether they hold.
void setLoading (LoadedReference& ref)
{
    ref.loading = true;
    ref.name = juce::String::fromUTF8 ("analyzing\xe2\x80\xa6");
    ref.matched = false;
    ref.bands.clear();
}

bool take (LoadedReference& ref, const juce::var& match)
{
    ref.loading = false;

    // A reply that is no object, or lacks "ok", counts as a failure, and only the name and the
    // flags change.
    if (! (match.isObject() && (bool) match.getProperty ("ok", false)))
    {
        ref.name = "load failed";
        ref.matched = false;
        return false;
    }

    ref.name = match.getProperty ("name", juce::String()).toString();
    ref.path = match.getProperty ("path", juce::String()).toString();
    ref.advice = match.getProperty ("advice", juce::String()).toString();
    // The empty default leaves a missing measurement void, which composeBrief and listenState tell
    // apart from a measured 0 dB.
    ref.loudness = match.getProperty ("lufs_i", {});
    ref.loudnessDelta = match.getProperty ("lufs_delta_db", {});
    ref.bands.clear();

    if (const auto* list = match["bands"].getArray())
        for (const auto& b : *list)
            ref.bands.push_back ({ b.getProperty ("band", juce::String()).toString(), (float) (double) b.getProperty ("delta_db", 0.0) });

    ref.matched = true;
    // Composed last, because the brief reads the name, path, loudness and bands set above.
    ref.brief = composeBrief (ref);
    return true;
}

juce::String pathForBrief (const LoadedReference& ref)
{
    return ref.path.isEmpty() ? ref.name : appboundary::homeAsTilde (ref.path);
}

juce::String composeBrief (const LoadedReference& ref)
{
    // A copy is sorted, so the reference keeps its bands in the order the brain sent. The stable
    // sort leaves bands of equal size in that order too.
    auto sorted = ref.bands;
    std::stable_sort (sorted.begin(), sorted.end(),
                      [] (const LoadedReference::Band& a, const LoadedReference::Band& b) { return std::abs (a.deltaDb) > std::abs (b.deltaDb); });

    juce::StringArray items;

    for (const auto& b : sorted)
    {
        // The bands run from largest to smallest, so the first one under 1 dB ends the list. With
        // air +4.0, low_mid -2.5 and mid +0.4 the items are "more air (+4.0 dB)" and "less low mid
        // (-2.5 dB)".
        if (items.size() >= 3 || std::abs (b.deltaDb) < 1.0f)
            break;

        const bool more = b.deltaDb > 0.0f;
        // Only the plus sign is added by hand, since a negative number prints its own minus.
        items.add ((more ? "more " : "less ") + b.band.replaceCharacter ('_', ' ') + " (" + (more ? "+" : "")
                   + juce::String (b.deltaDb, 1) + " dB)");
    }

    auto text = "Match the reference '" + pathForBrief (ref) + "'.";

    if (! ref.loudness.isVoid())
        text << " Target loudness " << juce::String ((double) ref.loudness, 1) << " LUFS integrated.";

    // Reached without items when every band is under 1 dB, and also when the match brought no
    // bands.
    if (! items.isEmpty())
        text << " Shape the tonal balance toward it: " << items.joinIntoString (", ") << ".";
    else
        text << " The tonal balance already matches; focus on loudness.";

    return text;
}

// `lo` and `hi` are left untouched when the name is unknown, so the result must be checked before
// they are used.
bool bandRange (const juce::String& band, double& lo, double& hi)
{
    struct Row { const char* name; double lo, hi; };
    static const Row kEdges[] = { { "sub", 20.0, 60.0 },          { "bass", 60.0, 150.0 },
                                  { "low_mid", 150.0, 400.0 },    { "mid", 400.0, 1000.0 },
                                  { "high_mid", 1000.0, 2000.0 }, { "presence", 2000.0, 4000.0 },
                                  { "brilliance", 4000.0, 8000.0 }, { "air", 8000.0, 20000.0 } };

    for (const auto& r : kEdges)
        if (band == r.name)
        {
            lo = r.lo;
            hi = r.hi;
            return true;
        }

    return false;
}

juce::File file (const LoadedReference& ref)
{
    // juce::File expects an absolute path, hence the test before one is built; watchListen takes
    // the empty file as nothing to play.
    return juce::File::isAbsolutePath (ref.path) ? juce::File (ref.path) : juce::File();
}

void readStored (Session& session, const juce::String& storedPath)
{
    auto& ref = session.loadedReference();
    // An empty path also clears a debt left by the previous edit, but leaves the turn's reference
    // path as it was.
    ref.owed = storedPath.isNotEmpty();

    if (ref.owed)
        session.turnInputs().referencePath = storedPath;
}

void showLoading (Session& session)
{
    // The state is set before the host is told, so a host that reads it from the call finds it
    // analysing.
    setLoading (session.loadedReference());
    session.host().referenceDoor (false);
}

void showMatch (Session& session, const juce::var& match, const juce::String& statusBarLine)
{
    // The result of take is not needed here: the host is told of a failed match as well and
    // receives the raw reply.
    take (session.loadedReference(), match);
    session.host().referenceMatched (match, statusBarLine);
}

ReferenceListen listenState (Session& session)
{
    const auto& play = session.referencePlay();
    ReferenceListen state;
    state.listening = play.listening;
    state.gainDb = play.gainDb;
    state.fromS = play.fromS;
    // Comes from the loaded match rather than from the player, so it is known before listening
    // starts.
    state.measured = ! session.loadedReference().loudnessDelta.isVoid();
    return state;
}

juce::String listenRefusal (Session& session)
{
    const auto& ref = session.loadedReference();

    // Asked first, because after a failed load `path` may still name the earlier reference.
    if (! ref.matched)
        return "no reference is loaded - agent.reference loads one";

    if (const auto missing = session.host().referencePlayerMissing(); missing.isNotEmpty())
        return missing;

    if (! juce::File::isAbsolutePath (ref.path) || ! juce::File (ref.path).existsAsFile())
        return "the reference's file is gone: " + appboundary::homeAsTilde (ref.path);

    return {};
}

void setListen (Session& session, bool on)
{
    // Handled before the edit is looked at, so listening can be switched off with no edit open.
    if (! on)
    {
        referenceplay::end (session, true);
        return;
    }

    if (session.edit() == nullptr)
        return;

    const auto& ref = session.loadedReference();
    referenceplay::begin (session, juce::File (ref.path), ref.loudnessDelta);
}

bool watchListen (Session& session)
{
    auto* edit = session.edit();

    if (! session.referencePlay().listening || edit == nullptr)
        return false;

    // The file is taken from the reference loaded now, so loading one with another path while
    // listening counts as no longer playing and ends it.
    const auto shown = file (session.loadedReference());
    const bool stillPlaying = shown != juce::File() && session.host().referencePlays (shown);

    if (! edit->getTransport().isPlaying() && stillPlaying)
        return false;

    // Passing false leaves the transport alone: a song that was started again keeps running from
    // where it is instead of jumping back to the stored place.
    return referenceplay::end (session, false);
}
}
