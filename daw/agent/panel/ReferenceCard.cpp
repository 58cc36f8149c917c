/*
 * Draws a reference track's comparison with the mix and passes button clicks on through callbacks.
 * The state lives in the LoadedReference bound at construction: setLoading and setMatch hand it to
 * the dawcore::reference functions, then refresh brings the buttons, the listeners of onChanged
 * and the painting in line with it. Code that changes that object directly has to call refresh
 * itself. The layout is split between resized, which places the buttons, and paint, which leaves
 * matching gaps for them, so their pixel sizes must change together.
 */
#include "daw/agent/panel/ReferenceCard.h"

#include "daw/look/PelPalette.h"

#include <algorithm>
#include <cmath>

ReferenceCard::ReferenceCard() : ReferenceCard (own) {}

// The card keeps references into this object, so the object must outlive it.
ReferenceCard::ReferenceCard (dawcore::LoadedReference& reference) : shown (reference)
{
    addAndMakeVisible (loadButton);
    addChildComponent (matchButton);
    matchButton.setEnabled (false);
    matchButton.getProperties().set ("noBorder", true);
    addChildComponent (listenButton);
    // A click leaves the toggle state, and with it the lit colour, as it was; it only calls
    // onListen.
    listenButton.setClickingTogglesState (false);
    listenButton.setTooltip ("Listen\nHear the reference in place of the mix, at the mix's loudness, from the playhead - again "
                             "goes back to the mix. It never enters the mix or an export.");

    loadButton.onClick = [this] { if (onLoad) onLoad(); };
    // The callback gets the live string of the shared reference, not a copy: taking a new match
    // inside it can change the argument.
    matchButton.onClick = [this] { if (matched && onMatch) onMatch (brief); };
    listenButton.onClick = [this] { if (matched && onListen) onListen(); };
    applyColours();
    // A reference that is already matched shows its buttons at once; onChanged is still unset
    // here, so nothing is notified.
    refresh();
}

void ReferenceCard::applyColours()
{
    loadButton.setColour (juce::TextButton::buttonColourId, PelPalette::panelHi);
    loadButton.setColour (juce::TextButton::textColourOffId, PelPalette::text);
    listenButton.setColour (juce::TextButton::buttonColourId, PelPalette::panelHi);
    listenButton.setColour (juce::TextButton::buttonOnColourId, PelPalette::accent);
    listenButton.setColour (juce::TextButton::textColourOffId, PelPalette::text);
    listenButton.setColour (juce::TextButton::textColourOnId, PelPalette::bg);
    matchButton.setColour (juce::TextButton::buttonColourId, PelPalette::accent);
    matchButton.setColour (juce::TextButton::textColourOffId, PelPalette::bg);
    matchButton.setColour (juce::TextButton::textColourOnId, PelPalette::bg);
    // paint reads the palette directly, so the card itself needs redrawing too.
    repaint();
}

void ReferenceCard::setLoading()
{
    dawcore::reference::setLoading (shown);
    refresh();
}

void ReferenceCard::setMatch (const juce::var& match)
{
    dawcore::reference::take (shown, match);
    refresh();
}

void ReferenceCard::refresh()
{
    if (shown.matched)
    {
        listenButton.setVisible (true);
        matchButton.setVisible (true);
        matchButton.setEnabled (true);
        resized();
    }
    else
    {
        // Listen is left as it is: once shown it stays visible, but its click does nothing while
        // matched is false.
        matchButton.setVisible (false);
    }

    // The EQ views draw the bands of a match, and none while one loads.
    if (onChanged && (shown.matched || shown.loading))
        onChanged();

    repaint();
}

juce::String ReferenceCard::refPathForBrief() const
{
    return dawcore::reference::pathForBrief (shown);
}

juce::String ReferenceCard::composeBrief() const
{
    return dawcore::reference::composeBrief (shown);
}

juce::Colour ReferenceCard::barColour (float deltaDb)
{
    const auto d = std::abs (deltaDb);
    return juce::Colour (d < 1.0f ? 0xFF7BE0A0u : d < 3.0f ? 0xFFE8913Au : 0xFFE05C5Cu);
}

void ReferenceCard::resized()
{
    auto inner = getLocalBounds().reduced (12, 8);
    // The row spans y 28 to 50; paint starts its text below it, at 51.
    auto row = inner.withTrimmedTop (20).withHeight (22);
    loadButton.setBounds (row.removeFromRight (62));
    row.removeFromRight (6);
    listenButton.setBounds (row.removeFromRight (58));
    matchButton.setBounds (inner.removeFromBottom (24));
}

void ReferenceCard::paint (juce::Graphics& g)
{
    g.fillAll (PelPalette::bg);
    g.setColour (PelPalette::border);
    g.fillRect (0, 0, getWidth(), 1);

    auto inner = getLocalBounds().withTrimmedTop (1).reduced (12, 8);
    g.setColour (PelPalette::text);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText ("REFERENCE", inner.removeFromTop (16), juce::Justification::centredLeft, true);
    inner.removeFromTop (4);
    inner.removeFromTop (22);

    // Bands kept from an earlier match still get the full drawing below, even when matched is
    // false.
    if (! matched && bands.empty())
    {
        g.setColour (PelPalette::textFaint);
        g.setFont (juce::Font (11.5f));
        g.drawText (name.isNotEmpty() ? name : juce::String ("Load a track to match its tone + loudness"),
                    inner.removeFromTop (18), juce::Justification::centredLeft, true);
        return;
    }

    g.setColour (PelPalette::text);
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    g.drawText (name, inner.removeFromTop (17), juce::Justification::centredLeft, true);

    if (! loudness.isVoid())
    {
        auto line = juce::String ((double) loudness, 1) + " LUFS";

        if (! loudnessDelta.isVoid())
        {
            const auto delta = (double) loudnessDelta;
            // Negative numbers bring their own minus; zero and above get a plus, as in "+1.5 to
            // match".
            line << "   " << juce::String::fromUTF8 ("\xc2\xb7") << "   " << (delta < 0.0 ? "" : "+") << juce::String (delta, 1)
                 << " to match";
        }

        g.setColour (PelPalette::textDim);
        g.setFont (juce::Font (11.5f));
        g.drawText (line, inner.removeFromTop (16), juce::Justification::centredLeft, true);
    }

    if (advice.isNotEmpty() && advice != "matched")
    {
        g.setColour (PelPalette::accent);
        g.setFont (juce::Font (11.5f, juce::Font::bold));
        g.drawText (juce::String::fromUTF8 ("\xe2\x86\x92 ") + advice, inner.removeFromTop (16), juce::Justification::centredLeft, true);
    }

    // Keeps the Match button's 24 pixels and a gap of 4 free, even while the button is hidden.
    const int room = inner.getHeight() - 28;

    // The empty check also protects the division by the band count below.
    if (bands.empty() || room <= 24)
        return;

    const float half = (float) (room - 8) / 2.0f;
    const float centre = (float) inner.getY() + half + 4.0f;
    g.setColour (PelPalette::border);
    g.fillRect ((float) inner.getX(), centre, (float) inner.getWidth(), 1.0f);

    const float column = (float) inner.getWidth() / (float) bands.size();

    for (size_t i = 0; i < bands.size(); ++i)
    {
        const auto d = juce::jlimit (-6.0f, 6.0f, bands[i].deltaDb);
        // Six dB fills the half height less 2 pixels. With room 60, half is 26, so 3 dB gives 12
        // pixels and 9 dB, clamped to 6, gives 24. A delta of zero still shows 1 pixel.
        const auto h = (float) juce::jmax (1.0, std::nearbyint (std::abs (d) / 6.0 * (half - 2.0f)));
        const float x = (float) inner.getX() + (float) i * column + 1.0f;
        // Rising bars end on the centre line; falling ones start 1 pixel lower, so they don't
        // cover it.
        const auto bar = d >= 0.0f ? juce::Rectangle<float> (x, centre - h, column - 2.0f, h)
                                   : juce::Rectangle<float> (x, centre + 1.0f, column - 2.0f, h);
        g.setColour (barColour (bands[i].deltaDb));
        g.fillRoundedRectangle (bar, 1.5f);
    }
}
