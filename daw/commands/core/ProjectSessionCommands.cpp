// The project commands on a session: opening another edit of the project's library and
// importing a DAWproject file as a new project beside it. The session switches its own edit
// (Session::openEditItem), or its host switches the way it shows it; the new project of an
// import opens where the host opens projects (SessionHost::openProject). Work that leaves the
// open edit waits as the host's errands say (SessionHost::errandWait).
#include "daw/commands/core/LibraryArgs.h"
#include "daw/session/DawprojectImport.h"

namespace project_session_commands_detail
{
    using Call = dawcmd::Call;
    using namespace libraryargs;

    juce::var editOpen (Call& call)
    {
        auto [library, item, refusal] = editTarget (call);
        if (item == nullptr)
            return refusal;

        if (auto wait = call.host.errandWait (call); ! wait.isVoid())
            return wait;

        return call.session.openEditItem (item);
    }

    juce::var projectImportDawproject (Call& call)
    {
        const auto path = call.strArg ("path");
        if (path.isEmpty())
            return Call::fail ("project.import_dawproject needs a path to a .dawproject file");

        const juce::File file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
        if (! file.existsAsFile())
            return Call::fail ("no such file: " + path);

        if (auto wait = call.host.errandWait (call); ! wait.isVoid())
            return wait;

        const auto into = call.strArg ("into");
        const auto folder = into.isNotEmpty() && juce::File::isAbsolutePath (into) ? juce::File (into)
                                                                                    : dawsession::freeFolderBeside (file);
        juce::StringArray names;
        dawsession::DawprojectImportReport report;

        if (const auto result = dawsession::importDawproject (call.session.engine(), file, folder, &names, &report); result.failed())
            return Call::fail (result.getErrorMessage());

        // What did not come over as the file has it is said on the status line, here and in
        // the new project: what was left behind, each value refused or changed, missing media.
        const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
        auto status = "Imported " + file.getFileName() + dash + juce::String (names.size()) + (names.size() == 1 ? " track" : " tracks");
        if (! report.leftBehind.isEmpty())
            status << dash << "left behind: " << report.leftBehind.joinIntoString (", ");
        if (! report.notes.isEmpty())
            status << dash << report.notes.joinIntoString ("; ");
        if (! report.missingMedia.isEmpty())
            status << dash << "missing: " << report.missingMedia.joinIntoString (", ");
        if (! report.skippedEntries.isEmpty())
            status << dash << "not unpacked: " << report.skippedEntries.joinIntoString (", ");
        if (! report.refusedMedia.isEmpty())
            status << dash << "not copied: " << report.refusedMedia.joinIntoString (", ");

        call.host.statusNow (status);

        const bool said = ! (report.leftBehind.isEmpty() && report.notes.isEmpty() && report.missingMedia.isEmpty()
                             && report.skippedEntries.isEmpty() && report.refusedMedia.isEmpty());
        // The new project opens in place of this one, the status said there too.
        call.host.openProject (folder, said ? status : juce::String());

        auto strings = [] (const juce::StringArray& list)
        {
            juce::Array<juce::var> out;
            for (const auto& s : list)
                out.add (s);
            return juce::var (out);
        };

        auto reply = okWith ({ { "project", folder.getFullPathName() }, { "tracks", strings (names) } });

        if (auto* o = reply.getDynamicObject())
        {
            const std::pair<const char*, const juce::StringArray*> lists[] = {
                { "left_behind", &report.leftBehind }, { "notes", &report.notes },
                { "missing_media", &report.missingMedia }, { "skipped_entries", &report.skippedEntries },
                { "refused_media", &report.refusedMedia } };

            for (const auto& [key, list] : lists)
                if (! list->isEmpty())
                    o->setProperty (key, strings (*list));
        }

        return reply;
    }
}

namespace dawcmd
{
void registerProjectSessionCases (SessionCaseTable& table)
{
    using namespace project_session_commands_detail;
    table[10843] = editOpen;
    table[10851] = projectImportDawproject;
}
}
