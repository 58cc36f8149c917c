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

    /** The folder named by the command line: every token that does not start with "-"
        names one (relative to the working folder unless absolute), the last one counts.
        None gives an empty file. The folder is neither tested nor created. */
    static juce::File folderFromCommandLine (const juce::String& commandLine, const juce::File& workingFolder);

    /** The start-up folder: the command line's, else the first recent project that
        still exists, else a new untitled folder (created). */
    static juce::File chooseStartupFolder (const juce::String& commandLine, const juce::StringArray& recent,
                                           const juce::File& workingFolder);

    /** The next free "Untitled", "Untitled 2" … folder in the projects root (not created). */
    static juce::File nextUntitledDir();

    /** "Quorvel — " and the folder's name. */
    static juce::String titleFor (const juce::File& folder);

    /** The About box's text. */
    juce::String aboutText();

    /** The open-source notices file of this copy: inside the application's resources, else
        "daw/THIRD_PARTY_NOTICES_PUBLIC.txt" in the nearest folder above the program. */
    static juce::File findThirdPartyNotices (const juce::File& applicationRoot);

    class MainWindow;

private:
    bool selfCheckOnly = false;
    std::unique_ptr<MainWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PelvaronDawApplication)
};
