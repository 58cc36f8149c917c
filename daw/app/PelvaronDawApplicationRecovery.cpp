#include "PelvaronDawApplication.h"
#include "MainWindow.h"

#include "daw/core/project/Opening.h"
#include "daw/look/Alerts.h"
#include "daw/session/DawRecovery.h"
#include "daw/window/DawComponent.h"

namespace app_recovery_detail
{
    static DawComponent* windowFor (PelvaronDawApplication& app, const juce::File& folder)
    {
        for (auto& w : app.getWindows())
            if (w->getProjectFolder() == folder)
                return w.get();

        return nullptr;
    }

    static void recover (PelvaronDawApplication& app, const juce::File& folder, const dawcore::opening::RecoveryOffer& offer)
    {
        juce::String error;
        juce::File kept;

        if (! dawcore::opening::takeRecovery (offer, error, kept))
        {
            dawalerts::show ("Recovery snapshot unreadable", error, juce::MessageBoxIconType::WarningIcon,
                             { { "OK", 0, dawalerts::Key::both } }, app.getMainWindow());
            return;
        }

        app.reloadProject (folder);

        if (kept != juce::File())
            if (auto* window = windowFor (app, folder))
                window->noteRecovered (kept);
    }

    static void discard (PelvaronDawApplication& app, const juce::File& folder, const dawcore::opening::RecoveryOffer& offer)
    {
        auto* window = windowFor (app, folder);
        const auto declined = dawcore::opening::declineRecovery (offer, window != nullptr ? window->brainDirForEditFile (offer.target)
                                                                                          : juce::File());

        if (! declined.deleted)
            return;

        if (declined.chatDeclined)
        {
            app.reloadProject (folder);
            return;
        }

        // Only the snapshots not older than their edit's save are offered.
        if (declined.moreLeft)
            juce::MessageManager::callAsync ([]
            {
                if (auto* a = PelvaronDawApplication::get())
                    a->offerRecoveryIfNeeded();
            });
    }
}

void PelvaronDawApplication::offerRecoveryIfNeeded()
{
    auto* shown = mainWindow != nullptr ? dynamic_cast<DawComponent*> (mainWindow->getContentComponent()) : nullptr;

    if (shown == nullptr || ! shown->recoveryOffered)
        return;

    const auto folder = currentProjectFolder;
    const auto offer = dawcore::opening::recoveryOffer (folder);

    if (! offer.exists())
        return;

    // Requests of the engineer and of chat apps wait for the answer: a save made meanwhile
    // would be set aside by the recovery, an edit lost with the window it was made in.
    shown->recoveryAsking.store (true);

    dawalerts::show ("Recover unsaved work", offer.question,
                     juce::MessageBoxIconType::QuestionIcon,
                     { { "Recover", 1, dawalerts::Key::returnKey }, { "Discard", 0, dawalerts::Key::escapeKey } },
                     mainWindow.get(), [folder, offer] (int result)
    {
        auto* app = PelvaronDawApplication::get();

        if (app == nullptr)
            return;

        // Recover opens the project again in a new window: what waited for the answer is
        // refused first, on the window it came to. Discard lets it run.
        auto* asked = app_recovery_detail::windowFor (*app, folder);

        if (asked != nullptr)
        {
            asked->recoveryReopening.store (result == 1);
            asked->recoveryAsking.store (false);

            if (result == 1)
                asked->settleRequestsWaitingOnRecovery (5000);
        }

        if (result == 1)
        {
            app_recovery_detail::recover (*app, folder, offer);

            // A recovery that failed keeps the window: requests run on it again.
            if (auto* still = app_recovery_detail::windowFor (*app, folder); still != nullptr && still == asked)
                still->recoveryReopening.store (false);
        }
        else
            app_recovery_detail::discard (*app, folder, offer);
    });
}

void PelvaronDawApplication::reloadProject (const juce::File& projectFolder)
{
    for (auto it = windows.begin(); it != windows.end(); ++it)
    {
        if ((*it)->getProjectFolder() != projectFolder)
            continue;

        if (mainWindow != nullptr && mainWindow->getContentComponent() == it->get())
        {
            (*it)->captureLayoutInto (uiState);
            mainWindow->clearContentComponent();
        }

        DawComponent::retire (*it);
        windows.erase (it);
        break;
    }

    switchProject (projectFolder);
}
