#include "EditTracks.h"
#include "AudioTrack.h"
#include "Edit.h"
#include "EditTracksSpecial.h"
#include "FolderTrack.h"
#include "Identifiers.h"

namespace tracktion::engine
{

EditTracks::EditTracks (Edit& e) : edit (e) {}

EditTracks::~EditTracks()
{
    releaseObjects();
}

void EditTracks::initialise()
{
    edit.state.addListener (this);
    rebuild();
}

void EditTracks::releaseObjects()
{
    edit.state.removeListener (this);
    detached.clear();
    byID.clear();
    tracks.clear();
}

Track::Ptr EditTracks::createTrackObject (Edit& e, const juce::ValueTree& v)
{
    auto t = v.getType();
    if (t == IDs::TRACK)            return new AudioTrack (e, v);
    if (t == IDs::FOLDERTRACK)      return new FolderTrack (e, v);
    if (t == IDs::MARKERTRACK)      return new MarkerTrack (e, v);
    if (t == IDs::CHORDTRACK)       return new ChordTrack (e, v);
    if (t == IDs::ARRANGERTRACK)    return new ArrangerTrack (e, v);
    if (t == IDs::AUTOMATIONTRACK)  return new AutomationTrack (e, v);
    return {};
}

bool EditTracks::isTrackContainer (const juce::ValueTree& v)
{
    return v.hasType (IDs::EDIT) || v.hasType (IDs::FOLDERTRACK);
}

void EditTracks::collect (const juce::ValueTree& parent, std::vector<Track::Ptr>& out, std::vector<Track::Ptr>& fresh)
{
    for (const auto& c : parent)
    {
        if (! Track::isTrackState (c))
            continue;

        Track::Ptr t;
        for (auto& existing : tracks)
            if (existing->state == c)
                t = existing;
        if (t == nullptr)
            for (auto& old : detached)
                if (old->state == c)
                    t = old;

        if (t == nullptr)
        {
            t = createTrackObject (edit, c);
            if (t == nullptr)
                continue;
            fresh.push_back (t);
        }

        out.push_back (t);
        if (c.hasType (IDs::FOLDERTRACK))
            collect (c, out, fresh);
    }
}

void EditTracks::rebuild()
{
    std::vector<Track::Ptr> next, fresh;
    collect (edit.state, next, fresh);

    std::vector<Track::Ptr> left;
    for (auto* list : { &tracks, &detached })
        for (auto& t : *list)
            if (std::find (next.begin(), next.end(), t) == next.end()
                && std::find (left.begin(), left.end(), t) == left.end())
                left.push_back (t);
    if (left.size() > maxDetached)
        left.erase (left.begin(), left.begin() + (std::ptrdiff_t) (left.size() - maxDetached));

    tracks.swap (next);
    detached.swap (left);

    byID.clear();
    for (auto& t : tracks)
        byID.emplace (t->itemID, t.get());

    // New objects build their plug-in and clip lists once the list can find them.
    for (auto& t : fresh)
        t->initialise();

    edit.updateMuteSoloStatuses();
    if (onTracksChanged)
        onTracksChanged();
}

juce::Array<Track*> EditTracks::getAllTracks() const
{
    juce::Array<Track*> result;
    result.ensureStorageAllocated ((int) tracks.size());
    for (auto& t : tracks)
        result.add (t.get());
    return result;
}

juce::Array<Track*> EditTracks::getTopLevelTracks() const
{
    juce::Array<Track*> result;
    for (auto& t : tracks)
        if (t->state.getParent() == edit.state)
            result.add (t.get());
    return result;
}

Track* EditTracks::findTrackForState (const juce::ValueTree& v) const
{
    for (auto& t : tracks)
        if (t->state == v)
            return t.get();
    return nullptr;
}

Track* EditTracks::findTrackForID (EditItemID id) const
{
    if (id.isInvalid())
        return nullptr;
    const auto found = byID.find (id);
    return found != byID.end() ? found->second : nullptr;
}

void EditTracks::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (isTrackContainer (parent) && Track::isTrackState (child))
        rebuild();
}

void EditTracks::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (isTrackContainer (parent) && Track::isTrackState (child))
        rebuild();
}

void EditTracks::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (isTrackContainer (parent))
        rebuild();
}

} // namespace tracktion::engine
