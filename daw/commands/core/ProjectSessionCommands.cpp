// The project commands on a session: opening and duplicating another edit of the project's
// library, reaching into other project folders (looking into one, bringing a track or a
// chain over from it, switching to it) and importing a DAWproject file as a new project
// beside it. The session switches its own edit (Session::openEditItem), or its host switches
// the way it shows it; another project opens where the host opens projects
// (SessionHost::openProject). Work that leaves the open edit or needs the brain waits as the
// host's errands say (daw/core/brain/AfterTurn.h) and runs as the session's
// errands (daw/core/project/ProjectImport.h).
#include "daw/commands/core/LibraryArgs.h"
#include "daw/core/project/EditDuplicate.h"
#include "daw/core/project/ProjectImport.h"
#include "daw/core/brain/AfterTurn.h"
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

        const auto what = juce::String::fromUTF8 ("opens \xe2\x80\x9c") + item->getName() + juce::String::fromUTF8 ("\xe2\x80\x9d");

        if (auto wait = dawcore::afterturn::waitForErrand (call.session, call, ! isOpenEdit (call, *item), what, "the edit on screen stays the current one until then");
            ! wait.isVoid())
            return wait;

        return call.session.openEditItem (item);
    }

    juce::var editDuplicate (Call& call)
    {
        auto [library, item, refusal] = editTarget (call);
        if (item == nullptr)
            return refusal;

        return dawcore::editcopies::duplicateEdit (call.session, *library, item, call.strArg ("name"), call.agentTurn);
    }

    /** The argument names an existing folder by its absolute path. */
    bool isFolderArg (Call& call, const char* name)
    {
        const auto dir = call.strArg (name);
        return juce::File::isAbsolutePath (dir) && juce::File (dir).isDirectory();
    }

    juce::var started()
    {
        return okWith ({ { "started", true } });
    }

    juce::var projectPeek (Call& call)
    {
        if (! isFolderArg (call, "dir"))
            return Call::fail ("project.peek needs a project folder");

        if (auto wait = dawcore::afterturn::errandWait (call.session, call); ! wait.isVoid())
            return wait;

        dawcore::projectimport::startPeek (call.session, call.strArg ("dir"));
        return started();
    }

    juce::var projectImportTrack (Call& call)
    {
        const auto dir = call.strArg ("dir"), track = call.strArg ("track");
        if (dir.isEmpty() || track.isEmpty())
            return Call::fail ("project.import_track needs { dir, track }");

        if (auto wait = dawcore::afterturn::errandWait (call.session, call); ! wait.isVoid())
            return wait;

        dawcore::projectimport::startTrackImport (call.session, dir, track);
        return started();
    }

    juce::var projectSwitch (Call& call)
    {
        if (! isFolderArg (call, "dir"))
            return Call::fail ("project.switch needs a project folder");

        if (! call.host.opensProjects())
            return Call::fail ("switching unavailable");

        if (auto wait = dawcore::afterturn::errandWait (call.session, call); ! wait.isVoid())
            return wait;

        // The note a switch the engineer asked for carries goes with this switch only.
        auto& handOver = call.session.projectImports().pendingHandOver;
        const auto note = handOver;
        handOver.clear();
        call.host.openProject (juce::File (call.strArg ("dir")), note);
        return Call::ok();
    }

    juce::var projectImportChain (Call& call)
    {
        const auto dir = call.strArg ("dir"), track = call.strArg ("track"), onto = call.strArg ("onto");
        if (dir.isEmpty() || track.isEmpty() || onto.isEmpty())
            return Call::fail ("project.import_chain needs { dir, track, onto }");

        if (auto wait = dawcore::afterturn::errandWait (call.session, call); ! wait.isVoid())
            return wait;

        dawcore::projectimport::startChainImport (call.session, dir, track, onto);
        return started();
    }

    juce::var projectImportDawproject (Call& call)
    {
        const auto path = call.strArg ("path");
        if (path.isEmpty())
            return Call::fail ("project.import_dawproject needs a path to a .dawproject file");

        const juce::File file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
        if (! file.existsAsFile())
            return Call::fail ("no such file: " + path);

        if (auto wait = dawcore::afterturn::errandWait (call.session, call); ! wait.isVoid())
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
    table[10846] = editDuplicate;
    table[10847] = projectPeek;
    table[10848] = projectImportTrack;
    table[10849] = projectSwitch;
    table[10850] = projectImportChain;
    table[10851] = projectImportDawproject;
}
}
