#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The one application object: the program from start-up to the last exit. */
class PelvaronDawApplication final : public juce::JUCEApplication
{
public:
    PelvaronDawApplication();
    ~PelvaronDawApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void memoryWarningReceived() override {}
    bool backButtonPressed() override { return false; }

    /** True when the command line asks only for the self-check. */
    static bool isSelfCheck (const juce::String& commandLine);

    class MainWindow;

private:
    bool selfCheckOnly = false;
    std::unique_ptr<MainWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PelvaronDawApplication)
};
