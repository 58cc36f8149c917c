#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The narrow "+" key after the mixer's last track strip: a click adds a track, an audio
    file dropped on it from the file browser becomes a new track. */
class GhostStrip : public juce::Component,
                   public juce::DragAndDropTarget
{
public:
    GhostStrip();

    /** A file is being dragged over the key. */
    bool dragHover = false;
    std::function<void()> onClick;
    std::function<void (const juce::File&)> onDropFile;

    /** The file a drag source names: the file tree's first selected file, or the file after
        "pelbrowser:file:" in the description; none otherwise. */
    static juce::File fileOf (const SourceDetails&);

    /** The label under the "+": "DROP AUDIO" while a file hovers, else "ADD TRACK". */
    juce::String label() const   { return dragHover ? "DROP AUDIO" : "ADD TRACK"; }

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override   { repaint(); }
    void mouseExit (const juce::MouseEvent&) override    { repaint(); }
    void mouseDown (const juce::MouseEvent&) override    { repaint(); }
    void mouseUp (const juce::MouseEvent&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
};
