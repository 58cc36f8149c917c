#include "daw/agent/ReferenceDoors.h"

#include "daw/agent/ReferenceCard.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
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

        w.chooserSlot = std::make_unique<juce::FileChooser> ("Choose a reference track", w.getProjectFolder(),
                                                             "*.wav;*.aiff;*.aif;*.flac;*.mp3;*.ogg", true);
        w.chooserSlot->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                    [safe = juce::Component::SafePointer<DawComponent> (&w)] (const juce::FileChooser& chooser)
                                    {
                                        const auto chosen = chooser.getResult();

                                        if (safe == nullptr || ! chosen.existsAsFile())
                                            return;

                                        auto* args = new juce::DynamicObject();
                                        args->setProperty ("path", chosen.getFullPathName());
                                        safe->invokeChecked (dawcmd::idForKey ("agent.reference"), juce::var (args));
                                    });
    }

    void openReferenceWindow (DawComponent& w)
    {
        // The card is the reference window's body; the window that lays it out shows it.
        if (w.referenceCard != nullptr && w.referenceCard->getParentComponent() != nullptr)
            w.referenceCard->setVisible (true);
    }
}
