#pragma once

#include "daw/core/RenderMark.h"
#include "daw/core/SessionHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class DawComponent;

/** The window's render scope: while a freeze, bounce or consolidate renders, edits are
    refused and a shown window is veiled (daw/window/DawComponentRenderScope.cpp). */
namespace dawwindow
{
    /** The cover shown over the window while a render runs: its caption, how far the
        render has come, and a Cancel button (Esc does the same). */
    class FreezeVeil : public juce::Component
    {
    public:
        explicit FreezeVeil (juce::String text);
        void paint (juce::Graphics&) override;
        void resized() override;
        bool keyPressed (const juce::KeyPress&) override;
        const juce::String& getCaption() const noexcept   { return caption; }

        /** Shows how far the render has come (0 to 1); repaints when the percent changed. */
        void setProgress (float progress);
        int getPercent() const noexcept                    { return percent; }

        /** Called once, when Cancel is clicked or Esc pressed. */
        std::function<void()> onCancel;
        juce::TextButton cancelButton { "Cancel" };

    private:
        void cancel();

        juce::String caption;
        int percent = -1;
        bool cancelled = false;
    };

    /** Lives while a freeze, bounce or consolidate renders: the session's render mark is held
        (edits are refused with the reason, the render's own undo steps are the user's:
        dawcore::rendermark::Mark; the window reads it, Session::rendering), and a shown window
        is veiled. Only the outermost of the window's scopes acts (the window's
        `veiledRender`). Message thread. */
    class FreezeRenderScope : public dawcore::RenderHold
    {
    public:
        FreezeRenderScope (DawComponent& window, const juce::String& name, const char* reason, const char* captionPrefix);
        ~FreezeRenderScope() override;

        const FreezeVeil* getVeil() const noexcept         { return veil.get(); }
        FreezeVeil* getVeil() noexcept                     { return veil.get(); }

        /** Shows how far the render has come on the veil and in the status line. */
        void showProgress (float progress) override;
        /** The user asked the render to stop (the veil's Cancel, or Esc). */
        bool wasCancelled() const noexcept override        { return cancelled; }

    private:
        DawComponent& window;
        juce::String captionText;
        int percentSaid = -1;
        bool cancelled = false;
        bool ownsFreeze = false;
        dawcore::rendermark::Mark mark;
        std::unique_ptr<FreezeVeil> veil;
        juce::Component::SafePointer<juce::Component> focusBefore;
        JUCE_DECLARE_NON_COPYABLE (FreezeRenderScope)
    };
}
