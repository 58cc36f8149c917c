#include "daw/agent/ReferenceDoors.h"

#include "daw/agent/panel/ReferenceCard.h"
#include "daw/look/Alerts.h"
#include "daw/plugins/FxWindow.h"
#include "daw/window/DawComponent.h"

namespace dawagent
{
    void chooseReference (DawComponent& w)
    {
        if (w.noDialogs)
        {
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
                               auto* window = safe.get();

                               if (window == nullptr || ! chosen.existsAsFile())
                                   return;

                               window->referencePath = chosen.getFullPathName();

                               if (window->referenceCard != nullptr)
                                   window->referenceCard->setLoading();

                               openReferenceWindow (*window);
                               window->startAction ("reference");
                           });
    }

    void openReferenceWindow (DawComponent& w)
    {
        if (w.referenceCard == nullptr)
            return;

        if (w.referenceWindow != nullptr)
        {
            w.referenceWindow->toFront (true);
            return;
        }

        auto window = std::make_unique<FxWindow> ("Reference track");
        window->setUsingNativeTitleBar (true);
        window->setContentNonOwned (w.referenceCard.get(), false);
        window->setResizable (true, false);
        window->centreWithSize (360, 280);

        juce::WeakReference<DawComponent> safe (&w);
        window->onClose = [safe]
        {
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
