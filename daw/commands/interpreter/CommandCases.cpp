#include "daw/commands/interpreter/CommandCall.h"

namespace dawcmd
{
    // The areas' registration functions, one per source unit of cases.
    void registerTrackCases (CaseTable&);
    void registerArrangeNavCases (CaseTable&);
    void registerLibraryCases (CaseTable&);
    void registerWarpCases (CaseTable&);
    void registerChannelRenderCases (CaseTable&);
    void registerAgentCases (CaseTable&);
    void registerViewCases (CaseTable&);
    void registerViewEditorCases (CaseTable&);
    void registerDeviceViewCases (CaseTable&);
}

namespace command_cases_detail
{
    /** The table, filled once on first use. An area's unit of cases adds its registration
        function to the list below. */
    const dawcmd::CaseTable& table()
    {
        static const dawcmd::CaseTable cases = []
        {
            // One registration function per area of commands, in any order.
            const std::vector<void (*) (dawcmd::CaseTable&)> registrations { dawcmd::registerTrackCases,
                                                                              dawcmd::registerArrangeNavCases,
                                                                              dawcmd::registerLibraryCases,
                                                                              dawcmd::registerWarpCases,
                                                                              dawcmd::registerChannelRenderCases,
                                                                              dawcmd::registerAgentCases,
                                                                              dawcmd::registerViewCases,
                                                                              dawcmd::registerViewEditorCases,
                                                                              dawcmd::registerDeviceViewCases };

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
    std::vector<int> ids;

    for (auto& row : specs())
        if (caseFor (row.id) == nullptr && sessionCaseFor (row.id) == nullptr)
            ids.push_back (row.id);

    return ids;
}
}
