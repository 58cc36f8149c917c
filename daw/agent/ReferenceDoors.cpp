/*
 * Opens the file chooser and the reference window on behalf of the session window. Both outlive
 * the call that opens them, so their callbacks hold a weak reference to the session window and do
 * nothing once it is gone. A chosen file goes to the session, not to the card directly.
 */
#include "daw/agent/ReferenceDoors.h"

#include "daw/agent/panel/ReferenceCard.h"
#include "daw/core/BrowserOps.h"
#include "daw/look/Alerts.h"
#include "daw/plugins/FxWindow.h"
#include "daw/window/DawComponent.h"

namespace dawagent
{
    void chooseReference (DawComponent& w)
    {
        if (w.noDialogs)
        {
            // With dialogs off the request is only counted, and no reference changes.
            ++w.dialogsSkipped;
            return;
        }

        juce::WeakReference<DawComponent> safe (&w);
        w.referenceChooser.reset();
        dawalerts::choose (w.referenceChooser, "Choose a reference track", w.getProjectFolder(),
                           "*.wav;*.aiff;*.aif;*.flac;*.mp3;*.ogg",
                           juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                           [safe] (const juce::File& chosen)
                           {
                               // The session loads it as the browser's reference: shown loading
                               // in the reference window, and the errand started.
                               if (auto* window = safe.get())
                                   dawcore::browserops::setReference (window->getSession(), chosen);
                           });
    }

    void openReferenceWindow (DawComponent& w)
    {
        if (w.referenceCard == nullptr)
            return;

        // One reference window at most: a second request raises the open one.
        if (w.referenceWindow != nullptr)
        {
            w.referenceWindow->toFront (true);
            return;
        }

        auto window = std::make_unique<FxWindow> ("Reference track");
        window->setUsingNativeTitleBar (true);
        // Non-owned, so closing the window leaves the card alive for the next opening.
        window->setContentNonOwned (w.referenceCard.get(), false);
        window->setResizable (true, false);
        window->centreWithSize (360, 280);

        juce::WeakReference<DawComponent> safe (&w);
        window->onClose = [safe]
        {
            // Deferred, because resetting here would destroy the window while its own onClose is
            // still running.
            juce::MessageManager::callAsync ([safe]
            {
                if (auto* owner = safe.get())
                    owner->referenceWindow.reset();
            });
        };

        w.referenceWindow = std::move (window);
        w.referenceWindow->setVisible (true);
        w.referenceWindow->toFront (true);
    }
}
