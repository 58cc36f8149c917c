#include "daw/window/DawComponent.h"

#include "daw/agent/ErrandNames.h"
#include "daw/core/brain/Turns.h"

namespace errand_dispatcher_detail
{
    bool isClipName (const juce::String& name)
    {
        return errandnames::isOneOf (name, { "reference", "transpose" });
    }
}

using namespace errand_dispatcher_detail;

//==============================================================================
// The window's errands: a reference and a transpose. The rest (the stem registration, the
// readout, the turns and the undo of a run, the clip analyses, the stem split, the project
// imports, the housekeeping and routing errands, the export and the test parks) are the
// session's own (dawcore::Errands::isOwn): runErrand leaves them to it.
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

    if (isClipName (name))                                      runClipErrand (name);
    else
        dawcore::turns::run (*session, "run");     // a name no errand has runs as the assistant's run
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
