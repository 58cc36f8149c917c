// Selecting a channel: the session's selection, anchor and focus, and what the host shows of
// them.
#include "daw/core/TrackSelection.h"

#include "daw/core/AutomationOps.h"
#include "daw/core/Session.h"

namespace dawcore
{
void selectTrack (Session& session, const juce::String& id)
{
    auto& selection = session.selection();
    selection.clipPicked.clear();
    selection.selected = juce::StringArray (id);
    selection.anchor = id;
    session.host().selectionChanged (id);
    selection.focused = id;
}

juce::String selectionRefusal (Session& session, const juce::String& id)
{
    if (id == "master" || id.startsWith ("vca:") || chainFor (session, id) != nullptr || session.tracks().channelById (id) != nullptr)
        return {};

    return session.noChannel (id);
}
}
