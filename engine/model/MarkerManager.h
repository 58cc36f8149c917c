#pragma once

#include "clips/MarkerClip.h"

namespace tracktion::engine
{
class Edit;
class SelectionManager;

/** The edit's numbered markers: the clips of its marker track. */
class MarkerManager
{
public:
    explicit MarkerManager (Edit&);
    ~MarkerManager();

    /** The markers in time order. */
    juce::ReferenceCountedArray<MarkerClip> getMarkers() const;
    MarkerClip* getMarkerByID (int markerID) const;

    /** The lowest marker number at or above a start that no marker has. */
    int getNextUniqueID (int start = 1) const;

    /** How new markers keep their place on tempo changes (beats by default). */
    Clip::SyncType getNewMarkerMode() const;
    void setNewMarkerMode (Clip::SyncType);

    /** A new marker with a number over a range (on the marker track, made if missing);
        a number below 1 or in use gets the next free one. */
    MarkerClip::Ptr createMarker (int number, TimePosition, TimeDuration length, Clip::SyncType, SelectionManager*);
    MarkerClip::Ptr createMarker (int number, TimePosition, TimeDuration length, SelectionManager*);

    /** When another marker has the same number: renumbers the others (changeOthers) or
        this one to the next free number. */
    void checkForDuplicates (MarkerClip&, bool changeOthers);

    Edit& edit;

private:
    JUCE_DECLARE_NON_COPYABLE (MarkerManager)
};

} // namespace tracktion::engine
