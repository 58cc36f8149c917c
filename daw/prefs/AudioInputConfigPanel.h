#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The content of the audio-input window: one row per pair of hardware input channels, where
    the user joins two channels into one stereo input or splits them into two mono inputs,
    and switches inputs on or off. It knows nothing of the engine: its owner gives it the
    channel list and the two changes, and the rows are built again from a fresh list after
    every click, so they show what the device reports, not what was clicked. */
class AudioInputConfigPanel : public juce::Component
{
public:
    /** One hardware input channel as the owner lists it. */
    struct Chan
    {
        juce::String name;
        /** Zero-based index on the device. */
        int channel = 0;
        /** The channel is offered as an input. */
        bool enabled = false;
        /** The pair that starts at this channel is one stereo input (read on a pair's first). */
        bool stereo = false;
        /** Another channel follows this one. */
        bool pairable = false;
    };

    /** One row of the panel; its buttons are children of the panel. */
    struct Row
    {
        int channel = 0;
        bool stereo = false;
        juce::String label;
        std::unique_ptr<juce::TextButton> pairButton;
        std::vector<std::unique_ptr<juce::ToggleButton>> toggles;
        juce::Rectangle<int> strip, labelArea;
    };

    AudioInputConfigPanel();
    ~AudioInputConfigPanel() override;

    /** Pairs (true) or splits (false) the pair that starts at the channel. */
    std::function<void (int channel, bool stereo)> onStereo;
    /** Offers the channel (true) or withdraws it. */
    std::function<void (int channel, bool enabled)> onEnabled;
    /** The channels as the device has them now. */
    std::function<std::vector<Chan>()> listChannels;

    /** Builds every row again from listChannels and lays the panel out. */
    void refresh();

    void resized() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

    const std::vector<std::unique_ptr<Row>>& getRows() const noexcept   { return rows; }
    const juce::Label& getEmptyNote() const noexcept                     { return emptyNote; }
    /** The area inside the panel's margin. */
    juce::Rectangle<int> contentArea() const;

private:
    /** The click's change, then the rows built again once the clicked button's handling
        has returned (the rebuild deletes it). */
    void clicked (std::function<void()> change);

    juce::Label introNote, warningNote, emptyNote;
    std::vector<std::unique_ptr<Row>> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioInputConfigPanel)
};
