// The window's side of an export's borrow: the timer's settling of a clean edit after the
// put-back, the parked reply of the assistant's export and where the brain may write one.
#include "daw/window/DawComponent.h"

#include "daw/core/ExportOps.h"
#include "daw/session/DawTurnState.h"


namespace export_borrow_window_detail
{
    /** How long after a put-back the timer keeps a clean edit clean, in milliseconds. */
    constexpr juce::uint32 settleMs = 2500;
}

void DawComponent::noteExportHandedBack()
{
    // The tracks are back: what the hand-back changed is counted before this version.
    exportSettleUntilMs = nowMs() + export_borrow_window_detail::settleMs;
    editVersionAtExportSettle = editVersion();
}

void DawComponent::tickExportSettle()
{
    if (exportSettleUntilMs == 0 || edit == nullptr)
        return;

    // Any change since the hand-back (a user step, a co-edit, or one that counts neither,
    // such as a property written without undo) ends the settling and stays.
    if (dawsession::userEditCount().load() != userEditsAtExportStart || editVersion() != editVersionAtExportSettle)
    {
        exportSettleUntilMs = 0;
        return;
    }

    // What the put-back changed is still settling (posted updates): it is no user edit.
    edit->getUndoManager().dispatchPendingMessages();

    if (edit->hasChangedSinceSaved())
        edit->resetChangedStatus();

    if ((juce::int32) (nowMs() - exportSettleUntilMs) > 0)
        exportSettleUntilMs = 0;
}

void DawComponent::finishAgentExport (const juce::var& reply)
{
    if (exportReply == nullptr)
        return;

    auto handler = std::move (exportReply);
    exportReply = nullptr;
    exportReplyRequest = -1;
    handler (reply);
}

juce::String DawComponent::brainExportPathRefusal (const juce::var& args) const
{
    return dawcore::exportops::brainPathRefusal (args, projectDir, projectFolder);
}
