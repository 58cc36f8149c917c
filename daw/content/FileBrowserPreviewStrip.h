#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FileBrowserPanel;

namespace filebrowser
{
    /** The parts of the preview strip a point can fall in. */
    enum class PreviewZone : int { none = 0, play = 1, raw = 2, wave = 3 };

    /** The strip under the Samples list: the previewed file's waveform with a play/stop button
        on the left, the playhead while it plays and the RAW switch on the right. A click in the
        waveform plays from that point. */
    class PreviewStrip : public juce::Component, public juce::TooltipClient, public juce::Timer
    {
    public:
        explicit PreviewStrip (FileBrowserPanel& owner) : panel (&owner) { setName ("preview strip"); }

        /** The zone under a point in local coordinates: play, then raw, then wave. */
        PreviewZone zoneAt (juce::Point<int> p) const;
        /** The waveform's well (the wave zone). */
        juce::Rectangle<int> waveArea() const;

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        juce::String getTooltip() override;
        void timerCallback() override;

        /** The tooltip over a point. */
        juce::String tooltipAt (juce::Point<int> p) const;

        FileBrowserPanel* panel = nullptr;
        PreviewZone hoverZone = PreviewZone::none;

    private:
        JUCE_DECLARE_NON_COPYABLE (PreviewStrip)
    };
}
