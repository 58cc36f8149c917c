#include "daw/window/DawComponent.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/core/ExportOps.h"
#include "daw/export/ExportBorrow.h"
#include "daw/export/ExportSequence.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/PluginList.h"

namespace te = tracktion::engine;

namespace export_borrow_window_detail
{
    /** How long after a put-back the timer keeps a clean edit clean, in milliseconds. */
    constexpr juce::uint32 settleMs = 2500;
}

void DawComponent::takeExportBorrow()
{
    if (edit == nullptr)
    {
        exportBorrow = {};
        exportBorrow.held = true;
        return;
    }

    cleanAtExportStart = ! edit->hasChangedSinceSaved();
    userEditsAtExportStart = dawsession::userEditCount().load();
    exportSettleUntilMs = 0;

    dawexport::takeBorrow (*edit, exportBorrow);
}

void DawComponent::recordExportTrackStates()
{
    if (edit != nullptr)
        dawexport::recordTrackStates (*edit, exportBorrow);
}

void DawComponent::isolateExportStem (te::AudioTrack& stem)
{
    if (edit != nullptr)
        dawexport::isolateStem (*edit, exportBorrow, stem);
}

juce::StringArray DawComponent::isolateMeasurePart (const juce::StringArray& trackNames)
{
    juce::StringArray mutedByUser;

    if (edit == nullptr)
        return mutedByUser;

    dawsession::withoutDirtying (*edit, [&]
    {
        for (auto& s : exportBorrow.trackStates)
        {
            if (! dawsession::editHasTrack (*edit, s.track.get()) || ! dawsession::isOrdinaryTrack (*s.track))
                continue;

            const bool inPart = trackNames.contains (s.track->getName());

            if (inPart && s.wasMuted)
                mutedByUser.add (s.track->getName());

            dawsession::setTrackMuteSolo (*s.track, inPart ? s.wasMuted : true, false);
        }

        edit->updateMuteSoloStatuses();
    });

    return mutedByUser;
}

void DawComponent::putBackExportBorrow()
{
    // A cut master chain is uncut on every way back, so no save can store it cut.
    uncutMasterChain();

    const bool wasHeld = exportBorrow.held && edit != nullptr;

    if (wasHeld)
        dawexport::giveBackTracks (*edit, exportBorrow);

    exportBorrow = {};

    if (! wasHeld)
        return;

    if (cleanAtExportStart)
        noteExportHandedBack();

    // The owed save is written now, with the edit as the user left it: the run still
    // counts as running for a moment, so the save is let through explicitly.
    if (saveAfterExport)
    {
        saveAfterExport = false;
        const bool running = exportRunning.exchange (false);
        saveSession();
        exportRunning = running;
    }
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

juce::var DawComponent::masterChainDescription() const
{
    if (edit == nullptr)
        return {};

    if (auto* chain = dawexport::masterChainOf (*edit))
        return chain->getChainVar().clone();

    return {};
}

void DawComponent::cutMasterChainForMeasure()
{
    if (edit == nullptr)
        return;

    // The cut is taken back when the render ends: the brain is told of neither half.
    if (auto cut = dawexport::cutMasterChainAtLastLimiter (*edit))
        measureCutChain = cut;
}

void DawComponent::uncutMasterChain()
{
    const auto cut = std::exchange (measureCutChain, nullptr);

    if (edit != nullptr)
        dawexport::uncutMasterChain (*edit, cut);
}

juce::String DawComponent::brainExportPathRefusal (const juce::var& args) const
{
    return dawcore::exportops::brainPathRefusal (args, projectDir, projectFolder);
}
