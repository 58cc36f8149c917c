#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DawComponent;

/** The window's render scope: while a freeze, bounce or consolidate renders, edits are
    refused and a shown window is veiled (daw/window/DawComponentRenderScope.cpp). */
namespace dawwindow
{
    /** The cover shown over the window while a render runs, with one caption. */
    class FreezeVeil : public juce::Component
    {
    public:
        explicit FreezeVeil (juce::String text) : caption (std::move (text)) {}
        void paint (juce::Graphics&) override;
        const juce::String& getCaption() const noexcept   { return caption; }

    private:
        juce::String caption;
    };

    /** Lives while a freeze, bounce or consolidate renders: the window is rendering (edits
        are refused with the reason), and a shown window is veiled. The render's own undo
        steps are the user's; the agent-turn flag comes back as the scope found it, so the
        rest of an agent turn still joins the turn. Only the outermost scope acts. Message
        thread. */
    class FreezeRenderScope
    {
    public:
        FreezeRenderScope (DawComponent& window, const juce::String& name, const char* reason, const char* captionPrefix);
        ~FreezeRenderScope();

        const FreezeVeil* getVeil() const noexcept         { return veil.get(); }

    private:
        DawComponent& window;
        bool ownsFreeze = false;
        bool agentTurnBefore = false;
        std::unique_ptr<FreezeVeil> veil;
        JUCE_DECLARE_NON_COPYABLE (FreezeRenderScope)
    };
}
