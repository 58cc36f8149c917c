#include "daw/window/DawComponent.h"

#include "daw/core/brain/Turns.h"

//==============================================================================
// Every errand the window starts is the session's own (dawcore::Errands::isOwn: the stem
// registration, a reference and a transpose, the readout, the turns and the undo of a run, the
// clip analyses, the stem split, the project imports, the housekeeping and routing errands,
// the export and the test parks): runErrand leaves them to it. A name no errand has runs here
// as the assistant's run.
void DawComponent::performAction()
{
    auto name = currentErrand;

    // The thread was started without an errand: nothing to do.
    if (name.isEmpty())
        return;

    if (! ensureBrain())
        return;

    // The brain hears about the folder becoming a project, then what it missed.
    session->errands().catchUp();

    dawcore::turns::run (*session, "run");
}

void DawComponent::postError (const juce::String& text)
{
    juce::Component::SafePointer<DawComponent> safe (this);
    juce::MessageManager::callAsync ([safe, text]
    {
        // The engineer panel ends its live turn with the error line once it exists.
        if (auto* w = safe.getComponent())
            w->setStatus (text, false, true);
    });
}
