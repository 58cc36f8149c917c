#include "daw/window/DawComponent.h"
#include "daw/commands/checks/CommandChecks.h"

namespace te = tracktion::engine;

juce::var DawComponent::openEditItem (const te::ProjectItem::Ptr& editItem)
{
    if (editItem == nullptr || ! editItem->isEdit())
        return dawcmd::failReply ("that library item is not an edit");

    if (edit != nullptr && edit->getProjectItemID() == editItem->getID())
    {
        auto* reply = new juce::DynamicObject();
        reply->setProperty ("ok", true);
        reply->setProperty ("id", editItem->getID().toString());
        reply->setProperty ("name", editItem->getName());
        reply->setProperty ("already_open", true);
        return juce::var (reply);
    }

    // The window holds one edit for now; switching it to another is still to come.
    return dawcmd::failReply ("opening another edit of the project in this window is not available yet");
}
