/*
 * Covers the session window with a cancellable veil for as long as a render scope lives, and
 * reports progress on the veil and in the status line. The outermost scope registers itself in
 * veiledRender and undoes its work in the destructor; a scope opened inside it puts up no veil. A
 * cancel goes from the button or Esc through the veil's onCancel to the scope's cancelled flag,
 * and no render is stopped from here.
 */
#include "DawComponent.h"

#include "daw/look/PelPalette.h"

// Ownership is settled before the body sets veiledRender: a nested scope finds it taken, so its
// destructor leaves the outer registration alone. The mark is made for nested scopes too.
dawwindow::FreezeRenderScope::FreezeRenderScope (DawComponent& w, const juce::String& name, const char* reason,
                                                    const char* captionPrefix)
    : window (w), ownsFreeze (w.veiledRender == nullptr), mark (w.getSession(), reason)
{
    // A scope inside a running render changes nothing.
    if (! ownsFreeze)
        return;

    // What the user had before the render is kept safe first.
    window.refreshStandingCopy (true);
    window.veiledRender = this;

    captionText = juce::String (captionPrefix) + name + juce::String::fromUTF8 ("\xe2\x80\xa6");

    // Without a visible window there is no veil, hence no cancelling by hand; progress then
    // reaches the status line only.
    if (window.isShowing())
    {
        veil = std::make_unique<FreezeVeil> (captionText);
        veil->onCancel = [this] { cancelled = true; };
        veil->setInterceptsMouseClicks (true, true);
        veil->setWantsKeyboardFocus (true);
        window.addAndMakeVisible (*veil);
        veil->toFront (false);
        veil->setBounds (window.getLocalBounds());
        // False keeps the modal state from taking the focus, so the component remembered next is
        // still the user's own.
        veil->enterModalState (false);

        // Esc reaches the veil: it holds the keys while it stands, and gives them back.
        focusBefore = juce::Component::getCurrentlyFocusedComponent();
        veil->grabKeyboardFocus();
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

        // The component that had the focus may have been deleted or hidden during the render.
        if (auto* before = focusBefore.getComponent(); before != nullptr && before->isShowing())
            before->grabKeyboardFocus();

        window.veiledRender = nullptr;
    }

    veil.reset();
}

void dawwindow::FreezeRenderScope::showProgress (float progress)
{
    const int percent = juce::jlimit (0, 100, (int) std::floor (progress * 100.0f));

    if (veil != nullptr)
        veil->setProgress (progress);

    // The status line follows in steps of ten, so that it is read rather than flickers.
    if (percent / 10 == percentSaid / 10)
        return;

    // With 30 said last, 37 stays silent (3 against 3) and 41 is said (4 against 3).
    percentSaid = percent;
    window.sayStatus (captionText + " " + juce::String (percent) + "%"
                      + (veil != nullptr ? juce::String::fromUTF8 (" \xe2\x80\x94 Esc cancels") : juce::String()));
}

//==============================================================================
dawwindow::FreezeVeil::FreezeVeil (juce::String text) : caption (std::move (text))
{
    cancelButton.onClick = [this] { cancel(); };
    addAndMakeVisible (cancelButton);
}

void dawwindow::FreezeVeil::cancel()
{
    // Esc still arrives after the button was clicked; onCancel must run once.
    if (cancelled)
        return;

    cancelled = true;
    cancelButton.setEnabled (false);
    cancelButton.setButtonText ("Cancelling");

    if (onCancel != nullptr)
        onCancel();
}

bool dawwindow::FreezeVeil::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        cancel();
        return true;
    }

    return false;
}

void dawwindow::FreezeVeil::setProgress (float progress)
{
    const int now = juce::jlimit (0, 100, (int) std::floor (progress * 100.0f));

    if (now == percent)
        return;

    percent = now;
    repaint();
}

void dawwindow::FreezeVeil::resized()
{
    cancelButton.setBounds (getLocalBounds().withSizeKeepingCentre (90, 24).translated (0, 64));
}

void dawwindow::FreezeVeil::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.35f));
    g.setColour (PelPalette::text);
    g.setFont (13.0f);
    const auto middle = getLocalBounds().withSizeKeepingCentre (juce::jmin (getWidth(), 320), 20);
    g.drawText (caption, middle, juce::Justification::centred, true);

    // How far the render has come: a bar under the caption, and its percent.
    if (percent < 0)
        return;

    // Offsets from the window's centre: the caption spans -10 to 10, the bar 17 to 23, the percent
    // 25 to 39, and the Cancel button starts at 52, so a change to one can overlap the next.
    const auto bar = middle.translated (0, 20).withSizeKeepingCentre (juce::jmin (getWidth() - 20, 240), 6).toFloat();
    g.setColour (PelPalette::text.withAlpha (0.25f));
    g.fillRoundedRectangle (bar, 3.0f);
    g.setColour (PelPalette::text);
    g.fillRoundedRectangle (bar.withWidth (bar.getWidth() * (float) percent / 100.0f), 3.0f);
    g.setFont (11.0f);
    g.drawText (juce::String (percent) + "%", bar.translated (0, 8).withHeight (14.0f).toNearestInt(), juce::Justification::centred, false);
}
