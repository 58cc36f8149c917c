// The window's header rows and group folds: the rows follow the edit and the folded groups,
// a folded regular row gives its lane the folded height, and a group fold rebuilds the
// track interface on a later turn of the message loop (never under the view that asked).
#include "daw/window/DawComponent.h"

#include "daw/snapshot/ArrangeRows.h"
#include "daw/timeline/TrackHeadColumn.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"

namespace te = tracktion::engine;

namespace track_heads_detail
{
    /** The lane's index in the layout; -1 when it has none. */
    int laneIndex (const LaneLayout& layout, const juce::String& id)
    {
        for (int i = 0; i < layout.laneTracks.size() && i < layout.numLanes(); ++i)
            if (layout.laneTracks[i] != nullptr && layout.laneTracks[i]->getName() == id)
                return i;

        return -1;
    }
}

juce::StringArray DawComponent::headRowIds() const
{
    juce::StringArray ids;

    if (edit == nullptr)
        return ids;

    for (const auto& row : dawsession::arrangeRows (*edit, foldedGroups))
        ids.add (row.track->getName());

    for (auto* track : te::getAudioTracks (*edit))
        if (track->getName().startsWith ("return:"))
            ids.add (track->getName());

    return ids;
}

void DawComponent::buildTrackHeads()
{
    trackHeads.reset();

    if (edit == nullptr)
        return;

    trackHeads = std::make_unique<TrackHeadColumn> ([this] { return headRowIds(); });
    trackHeads->onGroupFold = [this] (const juce::String& group) { setGroupFolded (group, ! foldedGroups.contains (group)); };
    trackHeads->getRowHeight = [this] (const juce::String& id)
    {
        const int lane = track_heads_detail::laneIndex (laneLayout, id);
        return lane >= 0 ? laneLayout.heights[(size_t) lane] : 0;
    };
    trackHeads->setRowHeight = [this] (const juce::String& id, int px)
    {
        if (const int lane = track_heads_detail::laneIndex (laneLayout, id); lane >= 0)
        {
            laneLayout.setHeight (lane, px);
            resized();
        }
    };
}

void DawComponent::setGroupFolded (const juce::String& groupId, bool folded)
{
    if (folded == foldedGroups.contains (groupId))
        return;

    if (folded)
        foldedGroups.add (groupId);
    else
        foldedGroups.removeString (groupId);

    postTrackUIRebuild();
}

void DawComponent::postTrackUIRebuild()
{
    juce::MessageManager::callAsync ([weak = weakSelf]
    {
        if (auto* w = weak.get())
            w->buildTrackUI();
    });
}
