#include "PelvaronDawApplication.h"
#include "MainWindow.h"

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

    static void recover (PelvaronDawApplication& app, const juce::File& folder, const juce::File& newest,
                         const juce::File& target)
    {
        juce::String error;
        juce::File kept;

        if (! dawsession::adoptRecoverySnapshot (newest, target, error, &kept))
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

    static void discard (PelvaronDawApplication& app, const juce::File& folder, const juce::File& newest,
                         const juce::File& target)
    {
        // Only a file that is plainly a snapshot is ever deleted here.
        const bool deleted = newest.getFileName().startsWith (".quorvel-recovery-") && newest.existsAsFile()
                             && newest.deleteFile();

        if (! deleted)
            return;

        if (auto* window = windowFor (app, folder))
        {
            auto brain = window->brainDirForEditFile (target);

            if (brain != juce::File() && dawsession::declineUnsavedSession (brain))
            {
                app.reloadProject (folder);
                return;
            }
        }

        if (! dawsession::recoverySnapshots (folder).isEmpty())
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
    const auto snapshots = dawsession::recoverySnapshots (folder);

    if (snapshots.isEmpty())
        return;

    const auto newest = snapshots.getLast();
    const auto target = dawsession::recoveryTargetOf (newest);

    dawalerts::show ("Recover unsaved work", dawsession::recoveryOfferText (folder, newest, target),
                     juce::MessageBoxIconType::QuestionIcon,
                     { { "Recover", 1, dawalerts::Key::returnKey }, { "Discard", 0, dawalerts::Key::escapeKey } },
                     mainWindow.get(), [folder, newest, target] (int result)
    {
        auto* app = PelvaronDawApplication::get();

        if (app == nullptr)
            return;

        if (result == 1)
            app_recovery_detail::recover (*app, folder, newest, target);
        else
            app_recovery_detail::discard (*app, folder, newest, target);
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
