// The system's dictation engine on Linux. There is no speech recogniser on this system that
// the program can rely on, so the engine opens no audio input, reaches no network and
// finishes at once with a sentence that says so.

#include "daw/agent/Dictation.h"

#include <juce_events/juce_events.h>

namespace dictation
{
namespace dictation_linux_detail
{
    class UnavailableEngine final : public Engine
    {
    public:
        ~UnavailableEngine() override { alive->store (false); }

        void start (const juce::StringArray&, Events events) override
        {
            // The end is posted, as a real engine's would be: the caller's start returns first.
            auto finished = std::move (events.finished);
            auto level = std::move (events.level);
            pendingFinish = true;
            juce::MessageManager::callAsync ([this, flag = alive, finished, level]
            {
                if (! flag->load() || ! pendingFinish)
                    return;

                pendingFinish = false;

                if (level)
                    level (0.0f);

                if (finished)
                    finished (notAvailableText());
            });
        }

        void stop() override {}
        void cancel() override { pendingFinish = false; }
        bool listening() const override { return false; }

    private:
        std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
        bool pendingFinish = false;
    };
}

juce::String notAvailableText()
{
    return "Dictation is not available on this system: Quorvel has no speech recogniser on Linux - type the message instead";
}

std::unique_ptr<Engine> makeSystemEngine()
{
    return std::make_unique<dictation_linux_detail::UnavailableEngine>();
}
}
