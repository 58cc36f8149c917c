#include "daw/window/TipWindow.h"

#include "daw/app/Prefs.h"

juce::String dawtips::TipWindow::getTipFor (juce::Component& c)
{
    if (! dawprefs::live().tooltips)
        return {};

    return juce::TooltipWindow::getTipFor (c);
}
