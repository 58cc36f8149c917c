#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The reference-track card: the reference file and its listen switch. It is not a child
    of the session window; the window shows it in its "Reference track" window. */
class ReferenceCard : public juce::Component
{
public:
    ReferenceCard();

    /** Shows the loading state until a reference arrives. */
    void setLoading()                                   { loading = true; repaint(); }
    bool isLoading() const noexcept                     { return loading; }

    /** Takes the brain's match of the reference (or a failed one, for a reply that is not
        an object): whether it matched, its name, path and advice, and the band differences. */
    void setMatch (const juce::var& match)
    {
        loading = false;
        matched = match.isObject() && (bool) match.getProperty ("ok", false);
        name = match.getProperty ("name", juce::String()).toString();
        path = match.getProperty ("path", juce::String()).toString();
        advice = match.getProperty ("advice", juce::String()).toString();
        loudness = matched ? match.getProperty ("lufs_i", {}) : juce::var();
        loudnessDelta = matched ? match.getProperty ("lufs_delta_db", {}) : juce::var();
        bands.clear();

        if (auto* list = match["bands"].getArray())
            for (const auto& b : *list)
                bands.push_back ({ b.getProperty ("band", juce::String()).toString(), (float) (double) b.getProperty ("delta_db", 0.0) });

        repaint();
    }

    /** One band of the match: its name and how many dB the mix differs there. */
    struct Band
    {
        juce::String band;
        float deltaDb = 0.0f;
    };

    bool matched = false;
    juce::String name, path, advice;
    /** The reference's integrated loudness and how far the mix's lay from it, in dB; void
        when the brain measured none. */
    juce::var loudness, loudnessDelta;
    std::vector<Band> bands;

    juce::File referenceFile;
    juce::ToggleButton listenButton { "Listen" };

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    bool loading = false;
    JUCE_DECLARE_NON_COPYABLE (ReferenceCard)
};
