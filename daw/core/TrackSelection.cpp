// Selecting a channel or every row: the session's selection, anchor and focus, and what the
// host shows of them.
#include "daw/core/TrackSelection.h"

#include "daw/core/AutomationOps.h"
#include "daw/core/Session.h"
#include "daw/snapshot/ArrangeRows.h"

#include "engine/model/AudioTrack.h"

namespace track_selection_detail
{
    /** The deck's keyboard ring leaves a pad of another channel when the focus moves to `focus`;
        the host shows it. */
    void deckRingFollows (dawcore::Session& session, const juce::String& focus)
    {
        if (session.deckSelection().leaveFor (focus))
            session.host().deckSelectionChanged();
    }
}

namespace dawcore
{
using track_selection_detail::deckRingFollows;

void followRename (TrackSelection& selection, const juce::String& oldId, const juce::String& newId)
{
    for (auto& id : selection.selected)
        if (id == oldId)
            id = newId;

    // Iterates over the addresses, so the new name is written into the selection's own fields and
    // not into copies.
    for (auto* id : { &selection.anchor, &selection.focused })
        if (*id == oldId)
            *id = newId;
}

void selectTrack (Session& session, const juce::String& id)
{
    deckRingFollows (session, id);
    auto& selection = session.selection();
    selection.clipPicked.clear();
    selection.selected = juce::StringArray (id);
    selection.anchor = id;
    session.host().selectionChanged (id);
    selection.focused = id;
}

void showChosen (Session& session, const juce::String& id)
{
    session.host().trackShown (id, true);

    // A host that chose the track in trackShown has already moved the focus to `id`; choosing it
    // again would announce the same selection twice.
    if (session.selection().focused != id)
        selectTrack (session, id);
}

void selectRows (Session& session, const juce::StringArray& ids)
{
    if (ids.isEmpty())
        return;

    auto& selection = session.selection();
    selection.selected = ids;
    selection.clipPicked.clear();
    selection.anchor = ids[0];

    // A focus inside the new rows stays where it is: with the focus on B, picking A, B, C puts the
    // anchor on A and sends no selectionChanged. With the focus on D it moves to A.
    if (! ids.contains (selection.focused))
    {
        deckRingFollows (session, ids[0]);
        session.host().selectionChanged (ids[0]);
        selection.focused = ids[0];
    }
}

juce::StringArray shownRows (Session& session)
{
    // A list from the host is final even when it is empty; the edit's rows are read only when the
    // host gives no list.
    if (auto shown = session.host().shownTrackRows())
        return *shown;

    juce::StringArray ids;

    if (auto* edit = session.edit())
        for (auto& row : dawsession::arrangeRows (*edit, session.host().groupFolds()))
            if (row.track != nullptr)
                ids.add (row.track->getName());

    return ids;
}

juce::String selectionRefusal (Session& session, const juce::String& id)
{
    // The master and VCA ids pass by their spelling alone, ahead of the lookups; an empty result
    // means the selection is accepted.
    if (id == "master" || id.startsWith ("vca:") || chainFor (session, id) != nullptr || session.tracks().channelById (id) != nullptr)
        return {};

    return session.noChannel (id);
}
}
