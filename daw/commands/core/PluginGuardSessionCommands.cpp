// The crash guard's quarantine list on a session: trusting a plug-in takes it off the list
// and switches on what the quarantine switched off in the open edit; quarantining one puts it
// on the list and switches it off there. Each edit of the edit is one named step.
#include "daw/commands/interpreter/Call.h"
#include "daw/core/HostedPlugins.h"
#include "daw/core/Session.h"
#include "daw/plugins/PluginGuard.h"

#include "engine/model/Edit.h"

namespace plugin_guard_session_commands_detail
{
    using Call = dawcmd::Call;

    /** After the quarantine list changed: the engine learns it, the open edit follows in one
        named step, and the host's crash guard follows (pluginsChanged). */
    juce::var afterQuarantineChange (Call& call, const char* stepName, const juce::String& name,
                                    void (*followInEdit) (tracktion::engine::Edit&, const juce::String&, juce::UndoManager*))
    {
        dawcore::hostedplugins::refreshEngineQuarantine (call.session.engine());

        if (auto* edit = call.edit())
        {
            call.beginStep (stepName);
            followInEdit (*edit, name, &edit->getUndoManager());
        }

        call.pluginsChanged();
        return Call::ok();
    }

    juce::var trust (Call& call)
    {
        const auto name = call.strArg ("name");

        if (name.isEmpty())
            return Call::fail ("plugin.trust needs a name");

        const auto paths = dawguard::defaultPaths();

        if (! dawguard::isQuarantined (paths, name))
        {
            const auto listed = dawguard::loadQuarantine (paths);
            return Call::fail ("plugin.trust: \"" + name.substring (0, 60) + "\" is not quarantined - "
                               + (listed.isEmpty() ? juce::String ("nothing is")
                                                   : "the list holds " + listed.joinIntoString (", ").substring (0, 200)));
        }

        dawguard::quarantineRemove (paths, name);
        return afterQuarantineChange (call, "trust plug-in", name, dawcore::hostedplugins::trustInEdit);
    }

    juce::var quarantine (Call& call)
    {
        const auto name = call.strArg ("name");

        if (name.isEmpty())
            return Call::fail ("plugin.quarantine needs a name");

        if (! dawcore::hostedplugins::isNamedPlugin (call.session.engine(), call.edit(), name))
            return Call::fail ("plugin.quarantine: no plug-in is named \"" + name.substring (0, 60)
                               + "\" - give the whole name, as tracks[].plugins[].name has it; nothing was listed");

        const auto paths = dawguard::defaultPaths();

        if (! dawguard::isQuarantined (paths, name))
            dawguard::quarantineAdd (paths, name);

        return afterQuarantineChange (call, "quarantine plug-in", name, dawcore::hostedplugins::quarantineInEdit);
    }
}

namespace dawcmd
{
void registerPluginGuardSessionCases (SessionCaseTable& table)
{
    table[10882] = plugin_guard_session_commands_detail::trust;
    table[10883] = plugin_guard_session_commands_detail::quarantine;
}
}
