#include "DawComponent.h"

#include "daw/look/PelPalette.h"
#include "daw/session/DawTurnState.h"

dawwindow::FreezeRenderScope::FreezeRenderScope (DawComponent& w, const juce::String& name, const char* reason,
                                                    const char* captionPrefix)
    : window (w), ownsFreeze (! w.freezeRendering)
{
    // A scope inside a running render changes nothing.
    if (! ownsFreeze)
        return;

    // What the user had before the render is kept safe first.
    window.refreshStandingCopy (true);
    window.freezeRendering = true;
    window.freezeRenderLabel = reason;

    // The render's undo steps are the user's, not an agent turn's; the turn gets its flag
    // back when the render ends.
    agentTurnBefore = dawsession::agentTurnActiveFlag().exchange (false);

    if (window.isShowing())
    {
        veil = std::make_unique<FreezeVeil> (juce::String (captionPrefix) + name + juce::String::fromUTF8 ("\xe2\x80\xa6"));
        veil->setInterceptsMouseClicks (true, true);
        veil->setWantsKeyboardFocus (true);
        window.addAndMakeVisible (*veil);
        veil->toFront (false);
        veil->setBounds (window.getLocalBounds());
        veil->enterModalState (false);
        veil->repaint();
    }
}

dawwindow::FreezeRenderScope::~FreezeRenderScope()
{
    if (ownsFreeze)
    {
        if (veil != nullptr)
            veil->exitModalState (0);

        veil.reset();
        window.freezeRendering = false;
        dawsession::agentTurnActiveFlag().store (agentTurnBefore);
    }

    veil.reset();
}

void dawwindow::FreezeVeil::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.35f));
    g.setColour (PelPalette::text);
    g.setFont (13.0f);
    g.drawText (caption, getLocalBounds(), juce::Justification::centred, true);
}
