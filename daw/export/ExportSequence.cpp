/*
 * These functions borrow the edit for an export and render the stems from it. The ExportBorrow
 * carries the shared state: takeBorrow resets it, recordTrackStates fills it, isolateStem reads it
 * anew for each stem, and giveBackTracks puts the tracks back from it. renderStems runs the middle
 * two itself but leaves the last stem isolated, so giveBackTracks has to follow it. Changes to
 * tracks run inside withoutDirtying. The cut and uncut of the master chain are a separate pair,
 * joined by the plug-in pointer that the first returns.
 */
#include "daw/export/ExportSequence.h"

#include "daw/commands/checks/AgentGuards.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/export/DawLatencyRules.h"
#include "daw/export/ExportLock.h"
#include "daw/export/ExportStems.h"

#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"

namespace te = tracktion::engine;

void dawexport::takeBorrow (te::Edit& edit, dawsession::ExportBorrow& borrow)
{
    // The reset empties the recorded track states. recordTrackStates only appends, so states left
    // from an earlier borrow would otherwise be given back too.
    borrow = {};
    borrow.held = true;
    dawsession::withoutDirtying (edit, [&] { borrow.launcherTracks = dawsession::clearSessionOverridesForRender (edit); });
}

void dawexport::recordTrackStates (te::Edit& edit, dawsession::ExportBorrow& borrow)
{
    dawsession::withoutDirtying (edit, [&]
    {
        for (auto* t : te::getAudioTracks (edit))
        {
            // The flags are recorded before the next line clears the solo. The false asks for the
            // track's own flag, without muting that comes from where it plays to.
            borrow.trackStates.push_back ({ t, t->isMuted (false), t->isSolo (false) });
            dawsession::setTrackMuteSolo (*t, t->isMuted (false), false);
        }

        edit.updateMuteSoloStatuses();
    });
}

void dawexport::isolateStem (te::Edit& edit, dawsession::ExportBorrow& borrow, te::AudioTrack& stem)
{
    dawsession::withoutDirtying (edit, [&]
    {
        // The borrow has room for one direct output, so the previous stem's is returned before
        // this stem's is stored below.
        dawsession::returnBorrowedOutput (edit, borrow.directOutput);

        // Buses, returns and the null sink keep their mute: the stem sounds through its
        // groups and the returns it sends to.
        for (auto& s : borrow.trackStates)
            if (dawsession::editHasTrack (edit, s.track.get()) && dawsession::isOrdinaryTrack (*s.track))
                dawsession::setTrackMuteSolo (*s.track, s.track.get() == &stem ? s.wasMuted : true, false);

        edit.updateMuteSoloStatuses();
        borrow.directOutput = dawsession::borrowDirectOutput (stem);
    });
}

void dawexport::giveBackTracks (te::Edit& edit, dawsession::ExportBorrow& borrow)
{
    dawsession::withoutDirtying (edit, [&]
    {
        // Tracks deleted during the export are passed over. The recorded pointer is only compared
        // with the edit's tracks before it is used.
        for (auto& s : borrow.trackStates)
            if (dawsession::editHasTrack (edit, s.track.get()))
                dawsession::setTrackMuteSolo (*s.track, s.wasMuted, s.wasSoloed);

        edit.updateMuteSoloStatuses();
        dawsession::returnBorrowedOutput (edit, borrow.directOutput);
        dawsession::restoreSessionOverrides (edit, borrow.launcherTracks);
    });
}

te::DeviceChainPlugin* dawexport::masterChainOf (te::Edit& edit)
{
    for (auto* plugin : edit.getMasterPluginList().getPlugins())
        if (auto* chain = dynamic_cast<te::DeviceChainPlugin*> (plugin))
            return chain;

    return nullptr;
}

te::Plugin::Ptr dawexport::cutMasterChainAtLastLimiter (te::Edit& edit)
{
    auto* chain = masterChainOf (edit);

    if (chain == nullptr)
        return {};

    const auto description = chain->getChainVar();

    // Returning null here leaves the chain untouched, and uncutMasterChain does nothing when it is
    // handed that null.
    if (dawcmd::lastLimiterIndex (description) < 0)
        return {};

    chain->setChainUnreported (dawsession::chainCutAtLastLimiter (description));
    return chain;
}

void dawexport::uncutMasterChain (te::Edit& edit, const te::Plugin::Ptr& cut)
{
    // The cast of a null pointer is null, so an export that cut nothing leaves by the test below.
    auto* chain = dynamic_cast<te::DeviceChainPlugin*> (cut.get());

    // Only the plug-in that was cut, and only when it still leads the master.
    if (chain == nullptr || masterChainOf (edit) != chain)
        return;

    // Stays false when the chain holds nothing to give back, and then the chain is not set again.
    bool changed = false;
    const auto uncut = dawsession::chainUncut (chain->getChainVar(), changed);

    if (changed)
        chain->setChainUnreported (uncut);
}

dawexport::StemsOutcome dawexport::renderStems (te::Engine& engine, te::Edit& edit, dawsession::ExportBorrow& borrow,
                                                const std::vector<te::AudioTrack::Ptr>& candidates,
                                                const dawsession::RenderOptions& base, const juce::File& masterFile,
                                                bool defaultNamed, const juce::String& format, const std::atomic<bool>& cancel)
{
    StemsOutcome outcome;
    auto& stemsFolder = outcome.folder;
    stemsFolder = stemsFolderFor (masterFile);

    if (defaultNamed)
        stemsFolder = stemsFolder.getNonexistentSibling (false);
    else if (stemsFolder.isDirectory())
        removeStemsOfEarlierExport (stemsFolder);

    stemsFolder.createDirectory();

    // If the lock is not had, no states are recorded and the loop below never starts, because
    // isolating without a record could not be undone.
    bool locked = false;
    {
        const WorkerLock lock;
        locked = lock.held();

        if (locked)
            recordTrackStates (edit, borrow);
    }

    // The master counts as the first render. With three candidates there are four, and the stems
    // start at 0.25, 0.5 and 0.75 of the progress.
    const int renders = (int) candidates.size() + 1;
    juce::StringArray usedNames;

    for (size_t i = 0; locked && i < candidates.size(); ++i)
    {
        if (cancel.load() || ! borrow.held)
            break;

        auto& track = candidates[i];
        juce::String name, reason;
        bool isGone = false, userMuted = false;
        {
            // Held only while the track is looked at and isolated, and released before the long
            // render so that the message thread is not blocked by it.
            const WorkerLock lock;

            if (! lock.held())
                break;

            // The candidate's counted pointer keeps a deleted track's object alive, so its address
            // can still be compared with the edit's tracks.
            isGone = ! dawsession::editHasTrack (edit, track.get());

            if (! isGone)
            {
                name = track->getName();

                // The user's mute comes from the record, not from the track: isolating the stem
                // before this one has muted the other ordinary tracks.
                for (auto& s : borrow.trackStates)
                    if (s.track == track)
                        userMuted = s.wasMuted;

                // The reason does not skip the stem. It is only added to the name if the written
                // file turns out silent.
                if (track->state.getProperty ("qorOutputTarget").toString().startsWith ("device:"))
                    reason = "it plays to a hardware output";
                else if (! dawsession::trackHasOwnSignal (*track))
                    reason = "nothing of its own on it";

                isolateStem (edit, borrow, *track);
            }
        }

        if (isGone)
        {
            ++outcome.gone;
            continue;
        }

        if (userMuted)
        {
            outcome.muted.add (name);
            continue;
        }

        auto options = base;
        // Stems are taken ahead of the master's devices. Normalising each one by itself would lose
        // the balance between them, and trimming could leave them out of line with each other.
        options.noMasterDevices = true;
        options.normalise = false;
        options.trimSilence = false;
        options.progressBase = (float) (i + 1) / (float) renders;
        juce::String stemError;
        // Each stem gets its own error text, so a failed stem does not write into the text that
        // the base options point to.
        options.error = &stemError;

        const auto fileName = uniqueNameAmong (legalNameOr (name, "stem"), usedNames) + "." + format;
        const auto stemFile = stemsFolder.getChildFile (fileName);

        if (! dawsession::renderEditToFile (engine, edit, stemFile, options))
        {
            // A render stopped by a cancel is not listed as a failure. The test at the top of the
            // loop then ends the stems.
            if (! cancel.load())
                outcome.notWritten.add (name);
            continue;
        }

        outcome.written.add (fileName);
        // Levels are read back from the finished file. An unreadable file counts as neither silent
        // nor clipped.
        const auto levels = audioFileLevels (stemFile);

        if (levelsAreSilent (levels))
            outcome.silent.add (reason.isNotEmpty() ? name + " (" + reason + ")" : name);
        else if (levelsAreClipped (levels))
            outcome.clipped.add (name);
    }

    // Reached after a cancel or a lost lock too, so a later export into this folder can remove a
    // partial set of stems.
    noteStemsWritten (stemsFolder, outcome.written);
    return outcome;
}
