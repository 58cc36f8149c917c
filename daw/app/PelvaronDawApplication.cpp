#include "PelvaronDawApplication.h"
#include "BuildInfo.h"
#include "MainWindow.h"

#include "engine/model/PluginManager.h"

#include <cstdio>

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

    mainWindow = std::make_unique<MainWindow> (getApplicationName(), nullptr, *this, juce::Rectangle<int>(), false);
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
