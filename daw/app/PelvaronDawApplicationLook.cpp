#include "PelvaronDawApplication.h"
#include "LookFiles.h"
#include "MainWindow.h"

#include "daw/look/PelPalette.h"
#include "daw/look/TextScale.h"
#include "daw/mixer/MeterLook.h"
#include "daw/window/DawComponent.h"

void PelvaronDawApplication::loadZoom()
{
    applyZoom (lookfiles::parseFactor (lookfiles::readText (lookfiles::zoomFile())), false);
}

void PelvaronDawApplication::loadTextSize()
{
    applyTextSize (lookfiles::parseFactor (lookfiles::readText (lookfiles::textSizeFile())), false);
}

void PelvaronDawApplication::loadTheme()
{
    skinNumber = lookfiles::parseSkin (lookfiles::readText (lookfiles::themeFile()));
    PelPalette::setTheme ((PelPalette::Theme) skinNumber);
}

void PelvaronDawApplication::loadMeterStyle()
{
    meterlook::current() = (meterlook::Style) lookfiles::parseMeterStyle (lookfiles::readText (lookfiles::meterStyleFile()));
}

void PelvaronDawApplication::applyZoom (float factor, bool store)
{
    zoomFactor = lookfiles::clampZoom (factor);
    juce::Desktop::getInstance().setGlobalScaleFactor (zoomFactor);

    if (store)
        lookfiles::writeFactor (lookfiles::zoomFile(), zoomFactor);

    if (auto* front = DawComponent::frontProject)
    {
        commandManager->commandStatusChanged();
        front->refreshPrefsDialog();
    }
}

void PelvaronDawApplication::applyTextSize (float factor, bool store)
{
    textscale::set (factor);

    if (store)
        lookfiles::writeFactor (lookfiles::textSizeFile(), textscale::get());

    for (auto& w : windows)
        w->refreshTextSize();

    commandManager->commandStatusChanged();

    if (auto* front = DawComponent::frontProject)
        front->refreshPrefsDialog();
}

void PelvaronDawApplication::applyTheme (int skin, bool store)
{
    skinNumber = skin;
    PelPalette::setTheme ((PelPalette::Theme) skin);

    if (mainWindow != nullptr)
    {
        if (auto* w = dynamic_cast<DawComponent*> (mainWindow->getContentComponent()))
            w->refreshTheme();

        mainWindow->setBackgroundColour (PelPalette::bg);
    }

    if (store)
        lookfiles::writeNumber (lookfiles::themeFile(), skin);

    commandManager->commandStatusChanged();
}

void PelvaronDawApplication::applyMeterStyle (int style, bool store)
{
    style = juce::jlimit (0, 5, style);

    if (store)
        ::applyMeterStyle ((meterlook::Style) style);
    else
        meterlook::current() = (meterlook::Style) style;

    for (auto& w : windows)
        w->repaint();

    if (commandManager != nullptr)
        commandManager->commandStatusChanged();
}
