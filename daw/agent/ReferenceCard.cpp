/*
 * Lays out and paints the reference card: the listen toggle sits in the bottom 32 px, and one line
 * of text at the top tells the state of the reference.
 */
#include "daw/agent/ReferenceCard.h"

#include "daw/look/PelPalette.h"

ReferenceCard::ReferenceCard()
{
    listenButton.setClickingTogglesState (true);
    addAndMakeVisible (listenButton);
}

void ReferenceCard::resized()
{
    listenButton.setBounds (getLocalBounds().removeFromBottom (32).reduced (8, 4));
}

void ReferenceCard::paint (juce::Graphics& g)
{
    g.fillAll (PelPalette::panel);
    g.setColour (PelPalette::text);
    // Loading wins over a file already set.
    g.drawText (loading ? juce::String::fromUTF8 ("loading\xe2\x80\xa6")
                        : referenceFile == juce::File() ? juce::String ("no reference track") : referenceFile.getFileName(),
                getLocalBounds().reduced (8).removeFromTop (24), juce::Justification::centredLeft, true);
}
