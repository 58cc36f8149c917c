// Dictation into the engineer panel's composer: the window makes the engine, hands it the
// phrases to expect and routes its transcript, level and end into the panel.

#include "daw/window/DawComponent.h"

juce::StringArray DawComponent::dictationPhrases() const
{
    // Track names are added only if not yet listed, case included: two tracks called "Vox" give
    // one phrase, "Vox" and "vox" give two.
    auto phrases = dictation::builtInPhrases();

    if (edit != nullptr)
        for (auto* track : tracktion::engine::getAudioTracks (*edit))
            if (! phrases.contains (track->getName()))
                phrases.add (track->getName());

    return phrases;
}

void DawComponent::startDictation()
{
    if (engineerPanel == nullptr || dictatingNow)
        return;

    if (takeInProgress())
    {
        engineerPanel->midTurnStatus ("dictation waits for the take to end");
        return;
    }

    // The engine is made once and reused by later dictations, so a console factory set after that
    // has no effect while this engine is kept.
    if (dictationEngine == nullptr)
        dictationEngine = dictation::factoryForConsole() ? dictation::factoryForConsole()() : dictation::makeSystemEngine();

    if (dictationEngine == nullptr)
        return;

    const auto phrases = dictationPhrases();
    // Raised before start(), because the text callback drops everything while the flag is down,
    // and a finished callback arriving during start() must be able to clear it last.
    dictatingNow = true;
    engineerPanel->dictationBegin();
    engineerPanel->setDictating (true);

    dictation::Events events;
    // The callbacks can outlive the window, so they hold a weak reference and test it on each
    // call.
    juce::WeakReference<DawComponent> safe (this);

    events.text = [safe] (const juce::String& text, bool)
    {
        if (auto* w = safe.get(); w != nullptr && w->dictatingNow && w->engineerPanel != nullptr)
            w->engineerPanel->dictationText (text);
    };
    events.level = [safe] (float level)
    {
        if (auto* w = safe.get(); w != nullptr && w->engineerPanel != nullptr)
            w->engineerPanel->dictationLevelChanged (level);
    };
    events.finished = [safe] (const juce::String& message)
    {
        auto* w = safe.get();

        if (w == nullptr)
            return;

        w->dictatingNow = false;

        if (w->engineerPanel != nullptr)
        {
            w->engineerPanel->setDictating (false);

            if (message.isNotEmpty())
                w->engineerPanel->midTurnStatus (message);
        }
    };

    dictationEngine->start (phrases, std::move (events));
}

void DawComponent::toggleDictation()
{
    if (dictatingNow && dictationEngine != nullptr)
        dictationEngine->stop();
    else
        startDictation();
}

// Only asks the engine to stop: dictatingNow stays up until the finished callback, so text
// delivered before that still reaches the composer.
void DawComponent::stopDictation()
{
    if (dictationEngine != nullptr && dictatingNow)
        dictationEngine->stop();
}

void DawComponent::cancelDictation()
{
    if (! dictatingNow)
        return;

    if (dictationEngine != nullptr)
        dictationEngine->cancel();

    // Cleared here without waiting for the finished callback, so text that arrives after a cancel
    // is dropped.
    dictatingNow = false;

    if (engineerPanel != nullptr)
        engineerPanel->setDictating (false);
}
