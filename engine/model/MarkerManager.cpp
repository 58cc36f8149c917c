/*
 * Finds, numbers and creates markers straight from the clips of the edit's marker track. Lookups
 * by number and searches for a free one go through getMarkers, which builds a new sorted list per
 * call, so a number just given is seen by the next search. createMarker settles the number before
 * it inserts the clip, then stores the number and sync type on it.
 */
#include "MarkerManager.h"
#include "Edit.h"
#include "EditTracksSpecial.h"
#include "engine/io/CheckedNumbers.h"

namespace tracktion::engine
{

namespace marker_manager_detail
{
    inline const juce::Identifier newMarkerMode ("newMarkerMode");
}

MarkerManager::MarkerManager (Edit& e) : edit (e) {}
MarkerManager::~MarkerManager() = default;

juce::ReferenceCountedArray<MarkerClip> MarkerManager::getMarkers() const
{
    juce::ReferenceCountedArray<MarkerClip> result;
    if (auto* mt = edit.getMarkerTrack())
        for (auto* c : mt->getClips())
            if (auto* m = dynamic_cast<MarkerClip*> (c))
                result.add (m);

    // Stable, so markers with the same start keep the track's order and getMarkerByID finds the
    // earlier of two with equal numbers.
    std::stable_sort (result.begin(), result.end(),
                      [] (MarkerClip* a, MarkerClip* b) { return a->getStart() < b->getStart(); });
    return result;
}

MarkerClip* MarkerManager::getMarkerByID (int markerID) const
{
    for (auto* m : getMarkers())
        if (m->getMarkerID() == markerID)
            return m;
    return nullptr;
}

int MarkerManager::getNextUniqueID (int start) const
{
    auto markers = getMarkers();
    // Ends because the list is finite: with 1, 2 and 4 taken, a start of 2 gives 3.
    for (int id = std::max (1, start);; ++id)
    {
        bool used = false;
        for (auto* m : markers)
            used = used || m->getMarkerID() == id;
        if (! used)
            return id;
    }
}

Clip::SyncType MarkerManager::getNewMarkerMode() const
{
    return checked::toInt (edit.state.getProperty (marker_manager_detail::newMarkerMode, (int) Clip::syncBarsBeats)) == (int) Clip::syncAbsolute
               ? Clip::syncAbsolute : Clip::syncBarsBeats;
}

void MarkerManager::setNewMarkerMode (Clip::SyncType t)
{
    edit.state.setProperty (marker_manager_detail::newMarkerMode, (int) t, &edit.getUndoManager());
}

MarkerClip::Ptr MarkerManager::createMarker (int number, TimePosition pos, TimeDuration length, SelectionManager* sm)
{
    return createMarker (number, pos, length, getNewMarkerMode(), sm);
}

MarkerClip::Ptr MarkerManager::createMarker (int number, TimePosition pos, TimeDuration length, Clip::SyncType sync, SelectionManager* sm)
{
    auto* track = edit.ensureMarkerTrack();
    if (track == nullptr)
        return {};

    // With 1 to 3 taken, asking for 2 gives 4, and so does asking for 0.
    if (number < 1 || getMarkerByID (number) != nullptr)
        number = getNextUniqueID (std::max (1, number));

    // A negative position moves to zero with the length unchanged.
    auto start = TimePosition::fromSeconds (std::max (0.0, pos.inSeconds()));
    auto* clip = dynamic_cast<MarkerClip*> (track->insertNewClip (TrackItem::Type::marker, TRANS("Marker") + " " + juce::String (number),
                                                                  TimeRange (start, length), sm));
    if (clip == nullptr)
        return {};

    clip->setMarkerID (number);
    clip->setSyncType (sync);
    return clip;
}

void MarkerManager::checkForDuplicates (MarkerClip& clip, bool changeOthers)
{
    for (auto* m : getMarkers())
    {
        // The clip's number is read again for each marker, since it may just have changed: a clip
        // numbered 2 beside others with 2 and 3 becomes 4, and then matches neither.
        if (m == &clip || m->getMarkerID() != clip.getMarkerID())
            continue;

        if (changeOthers)
            m->setMarkerID (getNextUniqueID (clip.getMarkerID() + 1));
        else
            clip.setMarkerID (getNextUniqueID (clip.getMarkerID() + 1));
    }
}

} // namespace tracktion::engine
