#include "EditTracks.h"
#include "AudioTrack.h"
#include "Edit.h"
#include "EditTracksSpecial.h"
#include "FolderTrack.h"
#include "Identifiers.h"

#include <algorithm>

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

/** Finds the object a track tree had, in the list, else among the detached objects, and
    marks it taken. A tree has one object at most (a second is made only where none was
    found), and the list is in tree order: the object after the last one found is tried
    first, then an index by the id each object's tree held when it was made (built on the
    first miss), then the whole lists (for a tree whose id changed since, or is shared). */
struct EditTracks::Lookup
{
    Lookup (const std::vector<Track::Ptr>& list, const std::vector<Track::Ptr>& old)
        : lists { &list, &old }, taken { std::vector<bool> (list.size()), std::vector<bool> (old.size()) } {}

    Track::Ptr find (const juce::ValueTree& v)
    {
        if (next < lists[0]->size() && (*lists[0])[next]->state == v)
            return take (0, next);

        if (! indexed)
            buildIndex();

        const auto id = EditItemID::fromID (v).getRawID();

        for (size_t l = 0; l < 2; ++l)
        {
            auto& list = *lists[l];
            auto& entries = byID[l];
            const auto found = std::lower_bound (entries.begin(), entries.end(), std::make_pair (id, size_t (0)));

            for (auto e = found; e != entries.end() && e->first == id; ++e)
                if (list[e->second]->state == v)
                    return take (l, e->second);

            for (size_t i = 0; i < list.size(); ++i)
                if (list[i]->state == v)
                    return take (l, i);
        }

        return {};
    }

    /** The objects of both lists that were not taken, in order. */
    std::vector<Track::Ptr> untaken() const
    {
        std::vector<Track::Ptr> left;
        for (size_t l = 0; l < 2; ++l)
            for (size_t i = 0; i < lists[l]->size(); ++i)
                if (! taken[l][i])
                    left.push_back ((*lists[l])[i]);
        return left;
    }

private:
    const std::vector<Track::Ptr>* lists[2];
    std::vector<bool> taken[2];
    std::vector<std::pair<uint64_t, size_t>> byID[2];
    size_t next = 0;
    bool indexed = false;

    Track::Ptr take (size_t list, size_t index)
    {
        taken[list][index] = true;
        if (list == 0)
            next = index + 1;
        return (*lists[list])[index];
    }

    void buildIndex()
    {
        indexed = true;

        for (size_t l = 0; l < 2; ++l)
        {
            byID[l].reserve (lists[l]->size());
            for (size_t i = 0; i < lists[l]->size(); ++i)
                byID[l].emplace_back ((*lists[l])[i]->itemID.getRawID(), i);
            std::sort (byID[l].begin(), byID[l].end());
        }
    }
};

void EditTracks::collect (const juce::ValueTree& parent, Lookup& lookup, std::vector<Track::Ptr>& out, std::vector<Track::Ptr>& fresh)
{
    for (const auto& c : parent)
    {
        if (! Track::isTrackState (c))
            continue;

        auto t = lookup.find (c);

        if (t == nullptr)
        {
            t = createTrackObject (edit, c);
            if (t == nullptr)
                continue;
            fresh.push_back (t);
        }

        out.push_back (t);
        if (c.hasType (IDs::FOLDERTRACK))
            collect (c, lookup, out, fresh);
    }
}

void EditTracks::rebuild()
{
    std::vector<Track::Ptr> next, fresh;
    next.reserve (tracks.size() + 1);
    Lookup lookup (tracks, detached);
    collect (edit.state, lookup, next, fresh);

    auto left = lookup.untaken();
    if (left.size() > maxDetached)
        left.erase (left.begin(), left.begin() + (std::ptrdiff_t) (left.size() - maxDetached));

    tracks.swap (next);
    detached.swap (left);

    // By id, the first in tree order where ids repeat.
    byID.clear();
    byID.reserve (tracks.size());
    for (auto& t : tracks)
        byID.emplace_back (t->itemID, t.get());
    if (! std::is_sorted (byID.begin(), byID.end(), byFirst))
        std::stable_sort (byID.begin(), byID.end(), byFirst);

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
    // A track's tree holds the id it was made with, unless it changed since.
    if (auto* t = findTrackForID (EditItemID::fromID (v)); t != nullptr && t->state == v)
        return t;

    for (auto& t : tracks)
        if (t->state == v)
            return t.get();
    return nullptr;
}

Track* EditTracks::findTrackForID (EditItemID id) const
{
    if (id.isInvalid())
        return nullptr;
    const auto found = std::lower_bound (byID.begin(), byID.end(), std::make_pair (id, (Track*) nullptr), byFirst);
    return found != byID.end() && found->first == id ? found->second : nullptr;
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
