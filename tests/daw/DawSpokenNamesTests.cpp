// The spoken form of a tooltip, and the walk that titles tooltip-only controls with it.
#include "daw/look/SpokenNames.h"

#include <gtest/gtest.h>

TEST (DawSpokenNames, TheFirstPhraseOfATooltip)
{
    struct Case { juce::String tip, spoken; };
    // At 49 characters this is one over the longest spoken form. Its row expects 48, and the row
    // of 48 x's comes back whole, so the two pin both sides of the limit.
    const juce::String nineAndForty = juce::String::repeatedString ("a", 49);
    // A separator at the very start does not end the phrase: ": solo" stays whole, while ", then:
    // more" is cut at the later colon. The waveform row is cut between words, since the text up to
    // "clip" is 46 characters and " in" would make 49.
    const Case cases[] = {
        { "Mute: the track", "Mute" },
        { "Solo - only this track", "Solo" },
        { juce::String::fromUTF8 ("Loop \xc2\xb7 4 bars"), "Loop" },
        { juce::String::fromUTF8 ("Follow \xe2\x80\x94 keep the playhead in view"), "Follow" },
        { "Pan, left to right", "Pan" },
        { "Gain (dB)", "Gain" },
        { "Stop.", "Stop" },
        { "Stop. Then rewind", "Stop" },
        { "  Record arm\nShift-click for all", "Record arm" },
        { ": solo", ": solo" },
        { ", then: more", ", then" },
        { "Show the waveform overview of every audio clip in the whole lane", "Show the waveform overview of every audio clip" },
        { juce::String::repeatedString ("x", 48), juce::String::repeatedString ("x", 48) },
        { nineAndForty, nineAndForty.substring (0, 48) },
        { "Metronome", "Metronome" },
        { "   ", "" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dawui::spokenFromTooltip (c.tip), c.spoken) << c.tip;
}

TEST (DawSpokenNames, TheWalkTitlesATooltipOnlyControlWithItsSpokenForm)
{
    juce::Component root, row;
    juce::TextButton mute, letter;
    juce::Slider pan;
    mute.setTooltip ("Mute: the track");
    letter.setButtonText ("M");
    letter.setTooltip ("Monitor the input. Click for automatic");
    pan.setTooltip ("Pan, left to right");
    // addChildComponent leaves a child invisible, and the controls sit two levels down, so the
    // walk has to descend and to include hidden components.
    root.addChildComponent (row);
    row.addChildComponent (mute);
    row.addChildComponent (letter);
    row.addChildComponent (pan);

    EXPECT_EQ (dawui::nameUnnamedControls (root), 3);
    EXPECT_EQ (mute.getTitle(), "Mute");
    EXPECT_EQ (letter.getTitle(), "Monitor the input");
    EXPECT_EQ (pan.getTitle(), "Pan");
    // The second pass finds titles already set and counts nothing, so repeating the walk is
    // harmless.
    EXPECT_EQ (dawui::nameUnnamedControls (root), 0);
}
