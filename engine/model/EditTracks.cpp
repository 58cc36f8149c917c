#include "EditTracks.h"
#include "AudioTrack.h"
#include "Edit.h"
#include "EditTracksSpecial.h"
#include "FolderTrack.h"
#include "Identifiers.h"

#include <algorithm>
#include <cstdint>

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
    byIDUnique = true;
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
    takes it out (the lists are left with an empty place there). A tree has one object at
    most (a second is made only where none was found), and the list is in tree order: the
    object after the last one found is tried first, then the first one not yet taken (a track
    moved away leaves the rest in order), then the list's index by id, then the whole lists
    (for a tree whose id changed since, or is shared). The steps read the objects only where
    they compare one: a rebuild costs a look at each track and a few searches. */
struct EditTracks::Lookup
{
    Lookup (std::vector<Track::Ptr>& list, std::vector<Track::Ptr>& old,
            const std::vector<std::pair<EditItemID, Track*>>& listByID)
        : lists { &list, &old }, byID (listByID) {}

    Track::Ptr find (const juce::ValueTree& v)
    {
        auto& list = *lists[0];

        if (next < list.size() && list[next] != nullptr && list[next]->state == v)
            return take (0, next);

        if (firstUntaken < list.size() && list[firstUntaken]->state == v)
            return take (0, firstUntaken);

        const auto id = EditItemID::fromID (v);

        // The list by the ids its objects were made with.
        const auto range = std::equal_range (byID.begin(), byID.end(), std::make_pair (id, (Track*) nullptr), byFirst);

        for (auto e = range.first; e != range.second; ++e)
            if (e->second->state == v)
                if (const auto index = indexInList (e->second); index < list.size())
                    return take (0, index);

        if (auto found = search (0, v); found != nullptr)
            return found;

        // The detached objects are few: they are compared by id, then whole.
        auto& old = *lists[1];

        for (size_t i = 0; i < old.size(); ++i)
            if (old[i] != nullptr && old[i]->itemID == id && old[i]->state == v)
                return take (1, i);

        return search (1, v);
    }

    /** What is left in a list: the objects no tree took. */
    std::vector<Track::Ptr>& rest (size_t list)     { return *lists[list]; }

private:
    std::vector<Track::Ptr>* lists[2];
    const std::vector<std::pair<EditItemID, Track*>>& byID;
    std::vector<std::pair<const Track*, size_t>> positions;
    size_t positionMask = 0, next = 0, firstUntaken = 0;

    Track::Ptr take (size_t list, size_t index)
    {
        auto taken = std::move ((*lists[list])[index]);

        if (list == 0)
        {
            next = index + 1;
            auto& l = *lists[0];
            while (firstUntaken < l.size() && l[firstUntaken] == nullptr)
                ++firstUntaken;
        }

        return taken;
    }

    Track::Ptr search (size_t list, const juce::ValueTree& v)
    {
        auto& l = *lists[list];
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i] != nullptr && l[i]->state == v)
                return take (list, i);
        return {};
    }

    /** Where an object of the index stands in the list (the list's size if it was taken):
        found by its address, which the list holds without reading the object, in a table
        made on the first need (each slot the index plus one, 0 where empty). */
    size_t indexInList (const Track* t)
    {
        auto& l = *lists[0];

        if (positions.empty())
        {
            size_t capacity = 16;
            while (capacity < 2 * l.size())
                capacity *= 2;
            positions.assign (capacity, {});
            positionMask = capacity - 1;

            for (size_t i = 0; i < l.size(); ++i)
                if (l[i] != nullptr)
                {
                    auto slot = slotOf (l[i].get());
                    while (positions[slot].second != 0)
                        slot = (slot + 1) & positionMask;
                    positions[slot] = { l[i].get(), i + 1 };
                }
        }

        for (auto slot = slotOf (t); positions[slot].second != 0; slot = (slot + 1) & positionMask)
            if (positions[slot].first == t)
                return l[positions[slot].second - 1] != nullptr ? positions[slot].second - 1 : l.size();

        return l.size();
    }

    size_t slotOf (const Track* t) const noexcept
    {
        return (size_t) (((uint64_t) (uintptr_t) t * 0x9e3779b97f4a7c15ull) >> 32) & positionMask;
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

        out.push_back (std::move (t));
        if (c.hasType (IDs::FOLDERTRACK))
            collect (c, lookup, out, fresh);
    }
}

void EditTracks::rebuild (bool orderOnly)
{
    std::vector<Track::Ptr> next, fresh;
    next.reserve (tracks.size() + 1);

    // The objects the list had before, and which of them were detached.
    std::vector<Track*> detachedBefore;
    detachedBefore.reserve (detached.size());
    for (auto& t : detached)
        detachedBefore.push_back (t.get());

    Lookup lookup (tracks, detached, byID);
    collect (edit.state, lookup, next, fresh);

    // The objects that left the list, and the ones that joined it again or for the first time.
    std::vector<Track*> gone;
    std::vector<Track::Ptr> left;
    std::vector<std::pair<EditItemID, Track*>> joined;

    for (auto& t : lookup.rest (0))
        if (t != nullptr)
        {
            gone.push_back (t.get());
            left.push_back (std::move (t));
        }

    auto& detachedLeft = lookup.rest (1);
    for (size_t i = 0; i < detachedLeft.size(); ++i)
        if (detachedLeft[i] != nullptr)
            left.push_back (std::move (detachedLeft[i]));
        else
            joined.emplace_back (detachedBefore[i]->itemID, detachedBefore[i]);

    for (auto& t : fresh)
        joined.emplace_back (t->itemID, t.get());

    if (left.size() > maxDetached)
        left.erase (left.begin(), left.begin() + (std::ptrdiff_t) (left.size() - maxDetached));

    const bool sameTracks = gone.empty() && joined.empty();
    tracks.swap (next);
    detached.swap (left);
    updateByID (gone, joined);

    // New objects build their plug-in and clip lists once the list can find them.
    for (auto& t : fresh)
        t->initialise();

    // The statuses follow from each track's own flags, its folders and where it sends, none of
    // which a new order among the same parents' children changes.
    if (! (sameTracks && orderOnly))
        edit.updateMuteSoloStatuses();
    if (onTracksChanged)
        onTracksChanged();
}

void EditTracks::updateByID (std::vector<Track*>& gone, std::vector<std::pair<EditItemID, Track*>>& joined)
{
    // By id, the first in tree order where ids repeat. While every id is one track's, the
    // index follows from the last one: the tracks that left taken out, those that joined
    // merged in, so a move, an add or a delete never sorts the whole list again.
    const bool wasUnique = byIDUnique;
    std::vector<std::pair<EditItemID, Track*>> merged;

    if (wasUnique)
    {
        std::sort (gone.begin(), gone.end());
        std::sort (joined.begin(), joined.end(), byFirst);
        merged.reserve (tracks.size());

        auto add = joined.begin();
        for (auto& entry : byID)
        {
            if (! gone.empty() && std::binary_search (gone.begin(), gone.end(), entry.second))
                continue;

            for (; add != joined.end() && add->first < entry.first; ++add)
                merged.push_back (*add);
            merged.push_back (entry);
        }

        merged.insert (merged.end(), add, joined.end());
    }

    const auto repeats = [] (const std::vector<std::pair<EditItemID, Track*>>& sorted)
    {
        return std::adjacent_find (sorted.begin(), sorted.end(), [] (auto& a, auto& b) { return a.first == b.first; })
               != sorted.end();
    };

    if (wasUnique && merged.size() == tracks.size() && ! repeats (merged))
    {
        byID.swap (merged);
        return;
    }

    byID.clear();
    byID.reserve (tracks.size());
    for (auto& t : tracks)
        byID.emplace_back (t->itemID, t.get());
    if (! std::is_sorted (byID.begin(), byID.end(), byFirst))
        std::stable_sort (byID.begin(), byID.end(), byFirst);
    byIDUnique = ! repeats (byID);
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
        rebuild (true);
}

} // namespace tracktion::engine
