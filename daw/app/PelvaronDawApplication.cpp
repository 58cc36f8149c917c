#include "PelvaronDawApplication.h"
#include "BuildInfo.h"

#include "engine/model/PluginManager.h"

#include <cstdio>

/** The one document window; the session window goes in as its content. */
class PelvaronDawApplication::MainWindow final : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& title)
        : DocumentWindow (title, juce::Colour (0xff141618), DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (true);
        setResizable (true, true);
        centreWithSize (1280, 800);
        setVisible (true);
    }

    void closeButtonPressed() override
    {
        juce::JUCEApplication::getInstance()->systemRequestedQuit();
    }
};

PelvaronDawApplication::PelvaronDawApplication() = default;
PelvaronDawApplication::~PelvaronDawApplication() = default;

const juce::String PelvaronDawApplication::getApplicationName()
{
    return buildinfo::productName;
}

const juce::String PelvaronDawApplication::getApplicationVersion()
{
    return buildinfo::versionText;
}

bool PelvaronDawApplication::isSelfCheck (const juce::String& commandLine)
{
    return commandLine.contains ("--self-check");
}

void PelvaronDawApplication::initialise (const juce::String& commandLine)
{
    // A process started as the engine's plug-in scanner does nothing else.
    if (tracktion::engine::PluginManager::startChildProcessPluginScan (commandLine))
        return;

    if (isSelfCheck (commandLine))
    {
        std::fputs (buildinfo::selfCheckLine, stdout);
        std::fflush (stdout);
        selfCheckOnly = true;
        quit();
        return;
    }

    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void PelvaronDawApplication::shutdown()
{
    if (selfCheckOnly)
        return;

    mainWindow.reset();
}

void PelvaronDawApplication::systemRequestedQuit()
{
    quit();
}
