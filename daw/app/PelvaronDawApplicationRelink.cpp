// The offer to relink the shown project's missing media: the alert that lists them, the
// folder chooser, and the report of what the relink found.
#include "PelvaronDawApplication.h"
#include "MainWindow.h"
#include "SettingsPaths.h"

#include "daw/look/Alerts.h"
#include "daw/session/DawRelink.h"
#include "daw/window/DawComponent.h"

namespace app_relink_detail
{
    // Null when there is no main window, or when its content is something other than a
    // DawComponent. Callers test for that before use.
    DawComponent* shownWindow (PelvaronDawApplication& app)
    {
        auto* main = app.getMainWindow();
        return main != nullptr ? dynamic_cast<DawComponent*> (main->getContentComponent()) : nullptr;
    }

    void relinkFrom (const juce::File& folder)
    {
        // The chooser answers later, so the application and its window are looked up again here
        // instead of being captured; either may be gone or changed by then.
        auto* app = PelvaronDawApplication::get();
        auto* window = app != nullptr ? shownWindow (*app) : nullptr;

        // Turns away whatever is not an existing directory, so no search starts and no report is
        // shown.
        if (window == nullptr || ! folder.isDirectory())
            return;

        int ambiguous = 0;
        const int relinked = window->relinkMissing (folder, &ambiguous);
        // Counted after the relink, so the report gives what is still missing, not what was
        // missing before.
        const int stillMissing = window->missingMediaNames().size();

        dawalerts::show ("Relink", dawsession::relinkResultText (relinked, stillMissing, ambiguous),
                         relinked > 0 ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon,
                         { { "OK", 0, dawalerts::Key::both } }, app->getMainWindow());
    }
}

void PelvaronDawApplication::offerRelinkIfNeeded()
{
    using namespace app_relink_detail;
    auto* window = shownWindow (*this);

    if (window == nullptr)
        return;

    const auto names = window->missingMediaNames();

    // Nothing missing means no alert at all, so the call can be made for a complete project too.
    if (names.isEmpty())
        return;

    dawalerts::show ("Missing audio files", dawsession::relinkOfferText (names), juce::MessageBoxIconType::WarningIcon,
                     { { juce::String::fromUTF8 ("Locate Folder\xe2\x80\xa6"), 1, dawalerts::Key::returnKey },
                       { "Ignore", 0, dawalerts::Key::escapeKey } },
                     mainWindow.get(), [] (int answer)
    {
        auto* app = PelvaronDawApplication::get();

        if (answer != 1 || app == nullptr)
            return;

        // The search starts beside the project: for a project in /music/Song it opens at /music.
        // The music folder stands in when that parent is not a directory.
        const auto parent = app->getCurrentProjectFolder().getParentDirectory();
        const auto start = parent.isDirectory() ? parent : dawpaths::musicFolder();

        dawalerts::choose (app->fileChooser, "Search folder for missing audio", start, {},
                           juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                           [] (const juce::File& folder) { relinkFrom (folder); });
    });
}
