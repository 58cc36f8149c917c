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
    // The working bodies of a drum kit (its pads), the workstation's sampler (its waveform
    // and three knobs) and the arpeggiator (its predicted lane and three knobs). `initBodies`
    // runs once from the constructor; the box's paint draws the body of its kind into the box
    // less its 22-pixel header, its resized calls `layoutBodyKnobs`, and its mouse handlers
    // give a kit's pads `padMouseMove`, `padMouseExit` and `padMouseDown` first.

    /** Makes the body knobs of the kind the constructor read (three for a sampler, three for
        an arpeggiator, none otherwise), once, and takes the entry's held notes. */
    void initBodies (const juce::var& hostedEntry);
    /** The body's area in box coordinates: the box less its header. */
    juce::Rectangle<int> bodyArea() const;

    /** Pads shown: 15 beside the more tile past 16 pads, 16 placeholders for an empty kit. */
    int shownPads() const;
    /** The columns and rows of the pad grid. */
    int padColumns() const;
    int padRows() const;
    /** Pad i's rectangle in a body rectangle (pad 0 bottom left). */
    juce::Rectangle<int> padRect (int pad, juce::Rectangle<int> body) const;
    /** The more tile (top right of the page) of a kit of more than 16 pads; empty otherwise. */
    juce::Rectangle<int> moreTileRect (juce::Rectangle<int> body) const;
    /** The pad under a point in box coordinates; -1 for none. */
    int padAt (juce::Point<int>) const;
    /** The pad's note: 36 + i for a placeholder, else its "note"; -1 outside the kit. */
    int padNote (int pad) const;
    /** The pad's name: a placeholder's note name ("C1" for 36), else its "name". */
    juce::String padName (int pad) const;
    /** The pad's menu as it is shown (Play 1, Load sample... 2, Clear pad 3). */
    juce::PopupMenu padMenu (int pad) const;
    /** Shows the pad's menu at the mouse; the choice goes to `padMenuChosen`. */
    void showPadMenu (int pad);
    /** Carries out a choice of the pad menu for the pad playing `note`. */
    void padMenuChosen (int note, int result);
    /** Lights the pad that plays the note for 450 ms (drum kits only). */
    void flashPad (int note);
    /** Hover in the pad grid; the pointer in the header hovers nothing. */
    void padMouseMove (juce::Point<int>);
    void padMouseExit();
    /** A press in a kit's body: the more tile opens the kit's editor, a pad auditions (or,
        with the pop-up button, shows its menu). False when the press met neither. */
    bool padMouseDown (const juce::MouseEvent&);

    /** The sampler's waveform rectangle in box coordinates. */
    juce::Rectangle<int> waveformArea() const;
    /** A body knob moved (final at the end of its drag): the value goes live into the
        instrument through the view's sampler or arpeggiator callback. */
    void bodyKnobMoved (bool isArp, const juce::String& key, double value, bool final);
    /** Places the body knobs of a sampler or an arpeggiator. */
    void layoutBodyKnobs();
    /** Follows the sampler's filter type: "off" dims the cutoff knob and its caption. */
    void syncSamplerFilterDim();
    /** Takes the held notes of an entry ("held"; none when missing), repainting on a change. */
    void readArpHeld (const juce::var& hostedEntry);

    void drawDrumBody (juce::Graphics&, juce::Rectangle<int> body);
    void drawSamplerBody (juce::Graphics&, juce::Rectangle<int> body);
    void drawArpBody (juce::Graphics&, juce::Rectangle<int> body);

    /** Keeps the pad menu's file chooser until it answers. */
    std::unique_ptr<juce::FileChooser> padChooser;
    // End of the instrument bodies.

private:
    /** Clears the drag marks of a drag that ended (exit or drop). */
    void endDrag();
    /** The kit's pad a drop at the point lands on (below the header; -1 for none). */
    int dropPadAt (juce::Point<int>) const;
    /** Loads the dropped file onto the pad, or says where to drop it. */
    void dropOnPad (int pad, const juce::String& path);

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginBox)
    JUCE_DECLARE_NON_COPYABLE (PluginBox)
};
