#include "daw/commands/interpreter/CommandCall.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/window/viewcommands/ViewCall.h"


namespace command_cases_detail
{
    /** The table, filled once on first use. An area's unit of cases adds its registration
        function to the list below. */
    const dawcmd::CaseTable& table()
    {
        static const dawcmd::CaseTable cases = []
        {
            // One registration function per area of commands, in any order. Every command now
            // runs as a session case (daw/commands/core/SessionCases.cpp) or, for the views, as
            // the window's view operation (daw/window/viewcommands/): none is left here.
            const std::vector<void (*) (dawcmd::CaseTable&)> registrations {};

            dawcmd::CaseTable t;
            for (auto* fill : registrations)
                fill (t);
            return t;
        }();

        return cases;
    }
}

namespace dawcmd
{
CommandCase caseFor (int commandId)
{
    const auto& cases = command_cases_detail::table();
    const auto it = cases.find (commandId);
    return it != cases.end() ? it->second : nullptr;
}

std::vector<int> idsWithoutCase()
{
    // A view command's case is the window's view operation.
    std::vector<int> ids;

    for (auto& row : specs())
        if (caseFor (row.id) == nullptr && sessionCaseFor (row.id) == nullptr
            && ! (isViewCommand (row.id) && dawwindow::viewOperationFor (row.id) != nullptr))
            ids.push_back (row.id);

    return ids;
}
}
