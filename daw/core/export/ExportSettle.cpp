// The settling after an export's put-back: the clean edit the run handed back stays clean
// while only the hand-back's own late updates change it.
#include "daw/core/export/ExportRun.h"

#include "daw/core/Recovery.h"
#include "daw/core/Session.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/Edit.h"

namespace dawcore
{
void ExportRun::noteHandedBack()
{
    // The tracks are back: what the hand-back changed is counted before this version.
    settleUntilMs = session.host().millisecondCounter() + settleMs;
    versionAtSettle = recovery::editVersion (session);
}

void ExportRun::tickSettle()
{
    auto* edit = session.edit();

    if (settleUntilMs == 0 || edit == nullptr)
        return;

    // Any change since the hand-back (a user step, a co-edit, or one that counts neither,
    // such as a property written without undo) ends the settling and stays.
    if (dawsession::userEditCount().load() != userEditsAtStart || recovery::editVersion (session) != versionAtSettle)
    {
        settleUntilMs = 0;
        return;
    }

    // What the put-back changed is still settling (posted updates): it is no user edit.
    edit->getUndoManager().dispatchPendingMessages();

    if (edit->hasChangedSinceSaved())
        edit->resetChangedStatus();

    if ((juce::int32) (session.host().millisecondCounter() - settleUntilMs) > 0)
        settleUntilMs = 0;
}
}
