#pragma once

#include "daw/core/Reference.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The reference-track card: it shows a loaded reference (the session's,
    daw/core/Reference.h: the brain's comparison of a reference track with the mix, its
    loudness, the loudness change the mix needs and the tonal difference per band, the brief it
    writes the assistant) and the switch that plays the reference in place of the mix, and
    forwards its buttons. It is not a child of the session window; the window shows it in its
    "Reference track" window. Message thread. */
class ReferenceCard : public juce::Component
{
public:
    /** A card showing a reference of its own (nothing else reads it). */
    ReferenceCard();
    /** A card showing that reference (the session's): what the card takes changes it. */
    explicit ReferenceCard (dawcore::LoadedReference& shown);

    using Band = dawcore::LoadedReference::Band;

    /** What the card asks of the window (an unset callback is never called). */
    std::function<void()> onLoad;
    std::function<void (const juce::String& brief)> onMatch;
    std::function<void()> onListen;
    /** The match changed (the EQ views draw its bands). */
    std::function<void()> onChanged;

    juce::TextButton loadButton { juce::String::fromUTF8 ("Load\xe2\x80\xa6") }, matchButton { "Match" }, listenButton { "Listen" };

    /** The reference shown, and its parts by name. */
    dawcore::LoadedReference& shown;
    juce::String &name = shown.name, &path = shown.path, &advice = shown.advice, &brief = shown.brief;
    /** The reference's integrated loudness and how far the mix lay from it, in dB; void when
        the brain measured none. */
    juce::var &loudness = shown.loudness, &loudnessDelta = shown.loudnessDelta;
    std::vector<Band>& bands = shown.bands;
    bool& matched = shown.matched;

    /** The palette's colours on the buttons (again after a theme change). */
    void applyColours();
    /** Shows "analyzing…" until the match arrives. */
    void setLoading();
    bool isLoading() const noexcept       { return shown.loading; }
    /** Takes the brain's match (dawcore::reference::take): an object whose "ok" is true fills
        the card; anything else shows "load failed" and keeps the earlier values. */
    void setMatch (const juce::var& match);
    /** Shows the reference as it stands now (the session changed it). */
    void refresh();
    /** The brief for the assistant from the bands and the loudness. */
    juce::String composeBrief() const;
    /** The reference as the brief names it: the path with the home folder as "~", or the name. */
    juce::String refPathForBrief() const;
    /** The colour of a band's bar for its delta. */
    static juce::Colour barColour (float deltaDb);

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    dawcore::LoadedReference own;
    JUCE_DECLARE_NON_COPYABLE (ReferenceCard)
};
