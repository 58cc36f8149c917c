#pragma once

#include "Track.h"

#include <utility>
#include <vector>

namespace tracktion::engine
{
class Edit;

/** The edit's track objects, one per track tree, kept in tree order (depth first, a
    folder before its members). It follows the edit's tree: a track tree added, removed
    or moved (by an edit, an undo or a redo) is reflected at once. */
class EditTracks : private juce::ValueTree::Listener
{
public:
    explicit EditTracks (Edit&);
    ~EditTracks() override;

    /** Builds the objects for the trees already there and starts following the tree. */
    void initialise();
    void releaseObjects();

    juce::Array<Track*> getAllTracks() const;
    juce::Array<Track*> getTopLevelTracks() const;
    Track* findTrackForState (const juce::ValueTree&) const;
    Track* findTrackForID (EditItemID) const;
    int size() const noexcept           { return (int) tracks.size(); }

    /** Makes the object of the right class for a track tree. */
    static Track::Ptr createTrackObject (Edit&, const juce::ValueTree&);

    /** Called after every rebuild. */
    std::function<void()> onTracksChanged;

private:
    Edit& edit;
    std::vector<Track::Ptr> tracks;
    /** Objects whose trees left the edit: a tree that comes back (a move between
        folders, an undo of a delete) gets its old object again, so pointers held across
        the change stay good. */
    std::vector<Track::Ptr> detached;
    static constexpr size_t maxDetached = 512;
    /** The tracks by item id (the first in tree order where ids repeat), remade with the
        list, so lookups by id cost no walk over every track. */
    std::vector<std::pair<EditItemID, Track*>> byID;
    /** No two entries of byID share an id. */
    bool byIDUnique = true;
    static bool byFirst (const std::pair<EditItemID, Track*>& a, const std::pair<EditItemID, Track*>& b)  { return a.first < b.first; }

    struct Lookup;
    /** orderOnly: the tree only changed the order of one parent's children. */
    void rebuild (bool orderOnly = false);
    void updateByID (std::vector<Track*>& gone, std::vector<std::pair<EditItemID, Track*>>& joined);
    void collect (const juce::ValueTree& parent, Lookup&, std::vector<Track::Ptr>& out, std::vector<Track::Ptr>& fresh);
    static bool isTrackContainer (const juce::ValueTree&);

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;

    JUCE_DECLARE_NON_COPYABLE (EditTracks)
};

} // namespace tracktion::engine
