/*
 * Shows short messages in the strip along the window's top and passes warnings on to the engineer
 * panel's feed. sayStatus writes at once, while setStatus may be called from another thread and
 * posts to showPostedStatus, which also decides how the feed hears of it. A held notice is kept
 * apart from the status text and stays until a press, a key or its alert's closing reaches
 * noticeSeen. Posted callbacks hold the window weakly, since it may be gone when they run.
 */
#include "DawComponent.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "daw/look/Alerts.h"
#include "daw/session/DawUIBehaviour.h"

namespace dawcomponentstatus_detail
{
    /** The words that make a status text a warning (case-sensitive), in the order tested. */
    static const char* const warningWords[] = { "failed", "rejected", "error", "couldn't", "can't", "refused" };
    static const juce::String warningSign = juce::String::fromUTF8 ("\xe2\x9a\xa0");
}

// Case matters: "Export failed" is a warning, "Failed to export" is not by that word. "no " counts
// only at the start, so "no track selected" matches and "there are no tracks" does not.
bool DawComponent::isWarningStatus (const juce::String& text, bool asWarning)
{
    using namespace dawcomponentstatus_detail;

    if (asWarning)
        return true;

    for (auto* word : warningWords)
        if (text.contains (word))
            return true;

    return text.startsWith ("no ") || text.contains (warningSign);
}

juce::Rectangle<int> DawComponent::statusStripArea() const
{
    return { 0, 0, getWidth(), statusStripHeight };
}

void DawComponent::sayStatus (const juce::String& text)
{
    statusText = text;
    statusAt = nowMs();
    repaint (statusStripArea());

    if (statusShownForTest != nullptr)
        statusShownForTest (text);
}

void DawComponent::holdNotice (const juce::String& text, const juce::String& alertTitle)
{
    heldNotice = text;
    // Before the panel exists this line is queued, and makeEngineerPanel delivers it later.
    feedLine (dawcomponentstatus_detail::warningSign + " " + text);
    repaint (statusStripArea());

    heldNoticeWatch.onDown = [weak = weakSelf]
    {
        if (auto* window = weak.get())
            window->noticeSeen();
    };
    // Removing first leaves one registration when a second notice replaces one still held. The
    // true below also brings in presses on child components.
    removeMouseListener (&heldNoticeWatch);
    addMouseListener (&heldNoticeWatch, true);
    removeKeyListener (&heldNoticeWatch);
    addKeyListener (&heldNoticeWatch);

    if (alertTitle.isEmpty())
        return;

    // Posted: during construction the window is not on screen yet.
    juce::MessageManager::callAsync ([weak = weakSelf, text, alertTitle]
    {
        auto* window = weak.get();

        // A press may have dismissed the notice, or a newer one replaced it, before this posted
        // call runs; either way the alert would be stale.
        if (window == nullptr || window->heldNotice != text)
            return;

        window->heldNoticeAlert = dawalerts::show (alertTitle, text, juce::MessageBoxIconType::WarningIcon,
                                                   { { "OK", 0, dawalerts::Key::both } }, window,
                                                   [weak, text] (int)
        {
            // Closing the alert of an older notice must not clear a newer one, so the texts are
            // compared again.
            if (auto* w = weak.get(); w != nullptr && w->heldNotice == text)
                w->noticeSeen();
        });
    });
}

void DawComponent::noticeSeen()
{
    // A press and the alert's closing can both report the same notice; the second finds it empty.
    if (heldNotice.isEmpty())
        return;

    heldNotice.clear();
    heldNoticeWatch.onDown = nullptr;
    removeMouseListener (&heldNoticeWatch);
    removeKeyListener (&heldNoticeWatch);
    repaint (statusStripArea());
}

void DawComponent::setStatus (juce::String text, bool offerRetry, bool asWarning)
{
    // Asked before posting, because inside the posted call the answer would be true whichever
    // thread spoke.
    const bool fromMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    juce::MessageManager::callAsync ([weak = juce::WeakReference<DawComponent> (this), text = std::move (text),
                                      offerRetry, fromMessageThread, asWarning]
    {
        if (auto* window = weak.get())
            window->showPostedStatus (text, offerRetry, fromMessageThread, asWarning);
    });
}

void DawComponent::showPostedStatus (const juce::String& text, bool offerRetry, bool fromMessageThread, bool asWarning)
{
    // The line fades on the full-rate ticks.
    wakeSession();
    statusText = text;
    workingDetail.clear();
    statusAt = nowMs();
    repaint (statusStripArea());

    if (statusShownForTest != nullptr)
        statusShownForTest (text);

    // With no panel, or an empty feed, the warning stays in the strip alone.
    if (isWarningStatus (text, asWarning) && engineerPanel != nullptr && ! engineerPanel->feedIsEmpty())
    {
        // A retry needs a message to send again: with lastChatMessage empty, none is offered even
        // when the caller asked for it.
        const bool retry = offerRetry && lastChatMessage.isNotEmpty();

        // A warning said by the window itself during a live turn belongs to that turn.
        if (fromMessageThread && engineerPanel->isLive())
            engineerPanel->midTurnStatus (text);
        else
            engineerPanel->errorLine (text, retry, lastChatMessage, lastChatWasAsk);
    }

    repaint();
}

void DawComponent::showEngineWarning (const juce::String& text)
{
    const auto line = dawcomponentstatus_detail::warningSign + " " + text;
    statusText = line;

    if (engineerPanel != nullptr)
        engineerPanel->append (line);

    repaint();
}

void DawComponent::installEngineHooks()
{
    if (auto* behaviour = dynamic_cast<dawsession::DawUIBehaviour*> (&engine.getUIBehaviour()))
    {
        // This stores the edit of the moment; a later edit is not picked up until the hooks are
        // installed again.
        behaviour->focusedEdit = edit.get();

        // The engine warns from any thread; the window shows it on the message thread.
        behaviour->onWarning = [weak = juce::WeakReference<DawComponent> (this)] (const juce::String& text)
        {
            juce::MessageManager::callAsync ([weak, text]
            {
                if (auto* window = weak.get())
                    window->showEngineWarning (text);
            });
        };
    }
}
