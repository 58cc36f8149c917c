// The window's table of view operations and the host call that runs them.
#include "daw/window/viewcommands/ViewCall.h"

#include "daw/commands/checks/CommandChecks.h"

#include <vector>

namespace dawwindow
{
    // The registration functions, one per unit of view operations.
    void registerPanelViews (ViewOperationTable&);
    void registerEditorViews (ViewOperationTable&);
    void registerArrangeViews (ViewOperationTable&);
    void registerDeviceViews (ViewOperationTable&);

// The same component is bound twice, once as the window and once through its SessionHost
// interface.
ViewCall::ViewCall (DawComponent& w, int commandId, const juce::var& a, bool turn)
    : dawcmd::CallArgs (a), window (w), host (w), id (commandId), agentTurn (turn)
{
}

ViewOperation viewOperationFor (int commandId)
{
    // Built on the first call and constant afterwards; C++ runs this initialiser once even with
    // several threads. A new registration function takes effect when it is added to this list.
    static const ViewOperationTable table = []
    {
        const std::vector<void (*) (ViewOperationTable&)> registrations { registerPanelViews, registerEditorViews,
                                                                          registerArrangeViews, registerDeviceViews };
        ViewOperationTable t;

        for (auto* fill : registrations)
            fill (t);

        return t;
    }();

    // Looked up with find, so an unknown id gives null and adds no entry.
    const auto it = table.find (commandId);
    return it != table.end() ? it->second : nullptr;
}

// An id is left out when it has a session case, or when it is a view command with an operation. An
// operation registered for an id that is not a view command does not count.
std::vector<int> idsWithoutCase()
{
    std::vector<int> ids;

    for (auto& row : dawcmd::specs())
        if (dawcmd::sessionCaseFor (row.id) == nullptr && ! (dawcmd::isViewCommand (row.id) && viewOperationFor (row.id) != nullptr))
            ids.push_back (row.id);

    return ids;
}
}

juce::var DawComponent::viewCommand (int commandId, const juce::var& args)
{
    auto operation = dawwindow::viewOperationFor (commandId);

    if (operation == nullptr)
        return dawcmd::failReply (dawcmd::keyForId (commandId) + " is not available yet");

    // The turn flag is read before the operation runs and stays fixed for the whole command.
    dawwindow::ViewCall call (*this, commandId, args, session->turns().isActive());
    return operation (call);
}
