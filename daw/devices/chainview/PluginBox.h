#pragma once

#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/chainview/RackSurface.h"

#include <memory>

/** The box of everything on a track that is not a built-in device: a hosted plug-in (with a
    preview of its editor), a rack (its rack surface), the arpeggiator and the workstation's
    instruments (drum kit, sampler). A title bar with power, removal and a tag; a body; the
    folded strip; the context menu, drops and tooltips (PluginBoxMenu.cpp). */
class DeviceChainView::PluginBox : public juce::Component,
                                   public juce::DragAndDropTarget,
                                   public juce::FileDragAndDropTarget,
                                   public juce::TooltipClient
{
public:
    PluginBox (DeviceChainView& view, int index, const juce::String& name, const juce::String& format,
               const juce::String& kind, bool quarantined, const juce::var& entry);
    ~PluginBox() override;

    DeviceChainView& view;
    /** The plug-in's position in the track's whole plug-in list; names it to every callback. */
    int index = 0;
    juce::String name, format;
    /** "external", "instrument", "rack" or "arp". */
    juce::String kind;
    bool isInstrument = false;
    juce::String itemId;
    bool quarantined = false;
    /** The plug-in did not load (it passes audio through). */
    bool failed = false;
    double latencyMs = 0.0;
    juce::TextButton removeButton { juce::String::fromUTF8 ("\xc3\x97") };
    juce::TextButton powerButton;
    bool enabled = true;
    bool hasSampler = false;
    bool dragOver = false;
    /** The "sampler" object as one line of JSON, so that a look sees its changes. */
    juce::String samplerSig;
    juce::var sampler;
    bool hasArp = false;
    juce::String arpSig;
    juce::var arp;
    juce::Array<int> heldNotes;
    bool hasDrumKit = false;
    juce::String drumPadsSig;
    juce::Array<juce::var> drumPads;
    int hoverPad = -1, dropPad = -1, flashNote = -1;
    juce::Array<float> peaks;
    juce::OwnedArray<juce::Slider> knobs;
    juce::StringArray knobCaptions;
    juce::Image preview;
    std::unique_ptr<RackSurface> rackSurface;
    bool folded = false;
    bool samplerFilterOff = false;

    /** An instrument or arpeggiator box (it leads the strip). */
    bool leadsStrip() const                             { return kind == "instrument" || kind == "arp" || isInstrument; }
    /** A hosted effect (neither instrument nor arpeggiator). */
    bool isEffect() const                               { return ! leadsStrip(); }
    /** An instrument slot: the menu offers the instrument changes and no removal. */
    bool isInstrumentSlot() const                       { return kind == "instrument" || isInstrument; }

    /** Folds the box to its narrow strip (the remove button, body knobs and rack surface hide). */
    void setFolded (bool shouldFold);
    /** The width the strip gives the box. */
    int boxWidth() const;
    /** Writes a look's hosted entry of this index into the standing box. */
    void syncHosted (const juce::var& hostedEntry);

    /** The tag's latency suffix: " · 2.5 MS", empty for none. */
    juce::String latencyTag() const;
    /** The title and tag the header shows for the box's kind. */
    juce::String headerTitle() const;
    juce::String headerTag() const;
    /** Whether the title shows lit: the plug-in is on (and, for a hosted plug-in or a rack,
        not quarantined). */
    bool headerLit() const;
    /** Draws a header: the title bar between the power switch and the tag, the tag at the right. */
    void hostedHead (juce::Graphics&, juce::Rectangle<int> header, const juce::String& title, bool lit,
                     const juce::String& tag, int rightInset) const;
    /** The body's hint without a picture: why it did not load, how to trust it, or how to edit. */
    juce::String bodyHint() const;
    /** The sampler's waveform rectangle in box coordinates. */
    juce::Rectangle<int> samplerWaveArea() const;

    /** The context menu: built with the ids its handler reads (the sidechain names in menu
        order into `sources`), shown at the mouse, and the chosen item's action. */
    juce::PopupMenu buildMenu (juce::StringArray& sources) const;
    void showMenu();
    void menuChosen (int id, const juce::StringArray& sources);
    juce::String tooltipAt (juce::Point<int>) const;
    /** The extensions the boxes take: .wav, .aif, .aiff, .mp3, .flac, .ogg (any case). */
    static bool isAudioPath (const juce::String& path);
    /** The file of a drag: a file tree's first selected file, else the path after
        "pelbrowser:file:" in the description (none without it). */
    static juce::File draggedFile (const SourceDetails&);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray&, int x, int y) override;
    void fileDragMove (const juce::StringArray&, int x, int y) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    juce::String getTooltip() override;

    // Instrument bodies (PluginBoxBodies.cpp)
    /** Lights the drum pad at the note for a moment, when the box shows a kit's pads. This
        form draws no pads: it keeps the note and when it was lit, and repaints. */
    void flashPad (int note)
    {
        litPad = note;
        litPadAtMs = juce::Time::getMillisecondCounter();
        repaint();
    }
    /** The note of the pad lit last (-1 for none) and when it was lit. */
    int litPad = -1;
    juce::uint32 litPadAtMs = 0;
    // End of the instrument bodies

private:
    /** Clears the drag marks of a drag that ended (exit or drop). */
    void endDrag();

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginBox)
    JUCE_DECLARE_NON_COPYABLE (PluginBox)
};
