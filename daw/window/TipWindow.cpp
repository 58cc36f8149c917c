#include "daw/window/TipWindow.h"

#include "daw/app/Prefs.h"
#include "daw/look/TimerPace.h"

dawtips::TipWindow::TipWindow (juce::Component* parent, int delayMs) : juce::TooltipWindow (parent, delayMs)
{
    // The framework's poll is a private base of the tip window: only a cast of this form reaches it.
    RestingBeat::adopt ((juce::Timer&) *this);
}

dawtips::TipWindow::~TipWindow()
{
    RestingBeat::release ((juce::Timer&) *this);
}

juce::Component* dawtips::TipWindow::nearestTipParent (juce::Component& c)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        for (auto* child : p->getChildren())
            if (dynamic_cast<TipWindow*> (child) != nullptr)
                return p;

    return nullptr;
}

juce::String dawtips::TipWindow::getTipFor (juce::Component& c)
{
    if (! dawprefs::live().tooltips)
        return {};

    // A view with a tip window of its own inside a window with one (the sampler's editor in
    // the session window): each answers only for what lies nearest to it, so one tip shows.
    // A tip window of the desktop (no parent) answers for everything, as the framework's does.
    if (auto* parent = getParentComponent(); parent != nullptr)
        if (auto* nearest = nearestTipParent (c); nearest != nullptr && nearest != parent)
            return {};

    return juce::TooltipWindow::getTipFor (c);
}
