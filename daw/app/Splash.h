#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PelvaronLookAndFeel;

/** The start-up splash: a small borderless window with the name, the version and a status
    line with a progress strip. Start-up runs on the message thread, so each status change
    paints at once. When the main window is up it fades out and deletes itself. */
namespace qsplash
{
    class SplashWindow : public juce::Component, private juce::Timer
    {
    public:
        explicit SplashWindow (const juce::String& version);

        void setStatus (const juce::String& text, int stage);
        void startFade();
        bool isFading() const noexcept          { return fading; }
        juce::String getStatusText() const      { return statusText; }
        int getStage() const noexcept           { return stage; }

        /** Lit cells of the twelve-cell strip for a stage 0 to 4. */
        static int litCells (int stage);

        void paint (juce::Graphics&) override;

    private:
        juce::String versionText, statusText { "STARTING UP" };
        int stage = 0;
        bool fading = false;
        float alpha = 1.0f;

        void timerCallback() override;
    };

    /** The one look-and-feel of the process, made and installed as the framework's default
        when the splash first shows. */
    PelvaronLookAndFeel& processLookAndFeel();

    /** Shows the splash unless one is shown. Needs a display; does nothing without one. */
    void show (const juce::String& version);

    /** The splash on screen and not fading, or none. */
    SplashWindow* current();

    /** Sets the status text (shown upper-cased) and stage of the current splash and
        paints it at once; nothing when there is none. */
    void setStatus (const juce::String& text, int stage);

    /** Forgets the current splash and starts its fade. */
    void release();
}
