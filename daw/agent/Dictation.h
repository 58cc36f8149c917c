#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/** Speech into the composer: the engine interface the session window drives. Message thread. */
namespace dictation
{
    /** What an engine reports; an empty callback is not called. */
    struct Events
    {
        /** The whole transcript of the utterance so far (not a delta), and whether it is final. */
        std::function<void (const juce::String& text, bool isFinal)> text;
        /** The input level, 0 to 1, about 20 times a second. */
        std::function<void (float level)> level;
        /** Once, when dictation ends: empty for a normal end, else why it failed or stopped. */
        std::function<void (const juce::String& message)> finished;
    };

    /** A speech-to-text engine. */
    class Engine
    {
    public:
        virtual ~Engine() = default;
        /** Starts listening for the phrases; the engine takes the callbacks over. */
        virtual void start (const juce::StringArray& phrases, Events events) = 0;
        /** Ends listening, delivers the final text, then finishes. */
        virtual void stop() = 0;
        /** Drops the callbacks and ends at once without calling any of them. */
        virtual void cancel() = 0;
        /** True from the moment audio runs until the engine finishes. */
        virtual bool listening() const = 0;
    };

    /** The system's engine, owned by the caller. */
    std::unique_ptr<Engine> makeSystemEngine();

    /** The sentence the system's engine finishes with where this system has no dictation. */
    juce::String notAvailableText();

    /** When it holds a function, the session window uses its engine instead of the system's
        (tests install a scripted one). Nothing in the program installs one. */
    std::function<std::unique_ptr<Engine>()>& factoryForConsole();

    /** The phrases every dictation expects, in order. */
    const juce::StringArray& builtInPhrases();
}
