// The review before a quit or an update, as it reads a session: whether its unsaved changes
// are asked about, the user's decline, and the texts of the question and of a failed save.
#include "daw/core/project/QuitReview.h"

#include "daw/core/Recovery.h"
#include "daw/core/Session.h"
#include "daw/core/export/ExportRun.h"

#include "engine/model/Edit.h"

namespace dawcore::quitreview
{
void decline (Session& session)
{
    auto& declined = session.declinedSave();
    declined.declined = true;
    declined.atVersion = recovery::editVersion (session);
}

bool declineStands (Session& session)
{
    const auto& declined = session.declinedSave();
    return declined.declined && session.edit() != nullptr && recovery::editVersion (session) == declined.atVersion;
}

bool asks (Session& session, bool honourDeclines)
{
    auto* edit = session.edit();

    if (edit == nullptr || ! edit->hasChangedSinceSaved())
        return false;

    // A project the user chose not to save, untouched since, is not asked about again.
    return ! (honourDeclines && declineStands (session));
}

juce::String question (const juce::String& project, const juce::String& label, int position, int count)
{
    auto text = "Save changes to \"" + project + "\" before " + label + "?";

    if (count >= 2)
        text << "\n\nProject " << position << " of the " << count
             << " with unsaved changes. Nothing is saved or dropped until you have answered for each; "
                "Cancel leaves them all as they are.";

    return text;
}

juce::String couldNotSave (const juce::StringArray& projects)
{
    return "\"" + projects.joinIntoString ("\", \"") + "\" could not be written, so nothing was closed. "
           "Free up disk space or check that the project folder still exists and can be written to, then try again.";
}

bool exporting (Session& session)
{
    return session.exportRun().running.load();
}

bool stopExport (Session& session, int joinMs)
{
    auto& run = session.exportRun();
    auto& thread = run.thread();

    if (thread.isThreadRunning())
    {
        run.cancel.store (true);
        thread.signalThreadShouldExit();

        if (! thread.waitForThreadToExit (joinMs))
            return false;
    }

    run.putBack();
    return true;
}

bool saveAnswered (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr || ! edit->hasChangedSinceSaved())
        return true;

    if (! session.save())
        return false;

    auto& run = session.exportRun();
    return ! (session.saveOwedAfterExport() && (run.borrow.held || run.running.load()));
}
}
