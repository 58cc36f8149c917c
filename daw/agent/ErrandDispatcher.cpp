#include "daw/window/DawComponent.h"

#include "daw/agent/ErrandNames.h"

namespace errand_dispatcher_detail
{
    bool isClipName (const juce::String& name)
    {
        return errandnames::isOneOf (name, { "reference", "transpose", "match_clip_key", "tune_clip_notes",
                                             "extract_clip_groove" });
    }

    template <typename Deque>
    void dropFirst (juce::CriticalSection& lock, Deque& jobs)
    {
        const juce::ScopedLock sl (lock);

        if (! jobs.empty())
            jobs.pop_front();
    }
}

using namespace errand_dispatcher_detail;

//==============================================================================
// The window's errands: the turns, the clip analyses, the stem split, the project imports,
// the readout, the stem registration and the engineer's undo. The rest (the housekeeping
// errands, the routing errands, the export, the test parks) are the session's own
// (dawcore::Errands::isOwn): runErrand leaves them to it.
void DawComponent::performAction()
{
    auto name = currentErrand;

    // The thread was started without an errand: nothing to do.
    if (name.isEmpty())
        return;

    if (! ensureBrain())
    {
        // The session timer would start the same failing job again at once.
        if (name == "match_clip_key")      dropFirst (matchKeyLock, matchKeyJobs);
        if (name == "extract_clip_groove") dropFirst (grooveLock, extractGrooveJobs);
        if (name == "tune_clip_notes")     dropFirst (tuneLock, pitchCorrectJobs);

        return;
    }

    // The brain hears about the folder becoming a project, then what it missed.
    session->errands().catchUp();

    if (name == "register")                                     runRegisterErrand();
    else if (errandnames::isOneOf (name, { "project_peek", "project_import", "project_import_chain" }))
        runProjectErrand (name);
    else if (name == "readout")                                 fetchReadout();
    else if (isClipName (name))                                 runClipErrand (name);
    else if (name == "undo")                                    runUndoErrand();
    else if (name == "separate")                                runSeparateErrand();
    else if (errandnames::isOneOf (name, { "automix", "chat", "apply_plan", "advise" }))
        runTurnErrand (name);
    else
        runTurnErrand ("run");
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
