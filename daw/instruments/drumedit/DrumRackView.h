#pragma once

#include "engine/model/Selectable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tracktion::engine { class AudioTrack; class Edit; }

/** The editor panel of one track's drum kit, shown in the session window's lower band: a
    title bar with power and close, a mini map of all 128 notes, sixteen pads of the kit at a
    time and a strip with the selected pad's name, its gain, pan, tune and choke cells, the
    one-shot switch and PLAY, LOAD..., CLEAR and EDIT PAD (SIMPLER).

    The kit is a drum rack or the engine's sampler used as a kit, read through
    `dawsession::drumPads`. The view changes the edit only by the live pad write of a cell drag;
    everything else goes out through the seven callbacks the window installs. It keeps only a
    weak reference to its track and asks to be closed once the track or its kit is gone.
    Message thread only. */
class DrumRackView : public juce::Component,
                     public juce::FileDragAndDropTarget,
                     public juce::DragAndDropTarget,
                     private juce::Timer,
                     private juce::ValueTree::Listener
{
public:
    /** The selected pad's gain, pan, tune and choke cells, dragged vertically. */
    class PadWell : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        struct Cell
        {
            juce::String label;
            double minimum = 0.0, maximum = 1.0, defaultValue = 0.0, value = 0.0;
        };

        explicit PadWell (DrumRackView& v);

        DrumRackView& owner;
        std::vector<Cell> cells;
        int grabbed = -1;
        double grabValue = 0.0;
        float grabY = 0.0f;
        /** The four values at the press, written back before the command at the release. */
        std::vector<double> pressValues;
        bool moved = false;

        /** The cell whose half of the well holds the point, or -1. */
        int cellAt (juce::Point<float> p) const;
        /** What a cell shows for a value: "+0.0 dB", "L50", "+0.0 st", "G1". */
        static juce::String textFor (int cell, double value);

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        juce::MouseCursor getMouseCursor() override   { return juce::MouseCursor::UpDownResizeCursor; }
        void paint (juce::Graphics&) override;
    };

    /** The one-shot switch. */
    class Chip : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        juce::String label { "ONE-SHOT" };
        bool lit = false;
        std::function<void()> onClick;

        void mouseDown (const juce::MouseEvent&) override   { if (onClick) onClick(); }
        void paint (juce::Graphics&) override;
    };

    DrumRackView (tracktion::engine::Edit& edit, tracktion::engine::AudioTrack& track);
    ~DrumRackView() override;

    std::function<void()> onClose;
    std::function<void (int note)> onAudition;
    std::function<void (int note, const juce::String& path)> onLoadFile;
    std::function<void (int note)> onClearPad;
    std::function<void (int note, const juce::var& settings)> onSetPad;
    std::function<void (int note)> onEditPad;
    std::function<void (bool on)> onKitPower;

    /** The open sample chooser for a pad: given the title, the patterns and where the chosen
        file goes; the window puts its chooser behind it. Empty: a chooser of the view's own. */
    std::function<void (const juce::String& title, const juce::String& patterns,
                        std::function<void (const juce::File&)> done)> chooserSeam;

    tracktion::engine::Selectable::WeakRef trackRef;
    juce::Array<juce::var> pads;
    juce::String signature;
    int bankRow = 9;
    int selectedNote = 36;
    int hoverNote = -1;
    int flashNote = -1;
    int dropNote = -1;
    bool draggingMap = false;

    juce::TextButton closeButton, powerButton;
    PadWell well { *this };
    Chip oneShotChip;
    juce::TextButton playButton { "PLAY" }, loadButton { "LOAD..." }, clearButton { "CLEAR" },
        editButton { "EDIT PAD (SIMPLER)" };

    //==============================================================================
    tracktion::engine::AudioTrack* getTrack() const;
    /** The first row of `pads` at the note, or void. */
    juce::var padFor (int note) const;
    bool padExists (int note) const   { return ! padFor (note).isVoid(); }

    /** The pad grid's geometry: the rectangle of pad (row, column), row 0 at the top. */
    juce::Rectangle<int> padBounds (int row, int column) const;
    /** The note pad (row, column) plays at the current bank. */
    int noteOf (int row, int column) const   { return 4 * (bankRow - row) + column + 12; }
    /** The note of the pad under the point, or -1. */
    int noteAtPoint (juce::Point<int> p) const;
    juce::Rectangle<int> miniMapBounds() const;
    /** The strip's drawn screen and its controls' content column. */
    juce::Rectangle<int> stripScreen() const;
    /** The pad's name when it has one, else the note's name (C1 for 36). */
    juce::String padLabel (int note) const;
    /** The title bar's caption: "DRUM RACK · " and the track's name upper-cased. */
    juce::String caption() const;
    /** The strip's first line: "PAD · C1  (36)" for note 36. */
    juce::String stripHead() const;
    /** The line under the last strip button where the pad's devices start. */
    int padFxTop() const;

    static bool isAudioPath (const juce::String& path);
    static juce::File draggedFile (const juce::DragAndDropTarget::SourceDetails&);

    /** Re-reads the kit; re-syncs and repaints only when it changed. */
    void refreshNow();
    /** What a tick does on a showing panel: the kit re-read when anything in the edit changed
        since the last read (else only its power state), then the strip synced. */
    void refreshIfChanged();
    /** Shows the selected pad in the strip's controls. */
    void syncStrip();
    /** Lights the pad for 450 ms. */
    void flashPad (int note);
    /** The pad's menu: its header, then "Play", "Load sample..." or "Swap sample...", and
        "Clear pad" (Play and Clear only on a filled pad). */
    juce::PopupMenu padMenu (int note) const;
    void padMenuChosen (int note, int id);
    /** The pad's menu, shown at the mouse. */
    void showPadMenu (int note);
    void launchLoadChooser (int note);
    /** The selected pad's cells written live, unless the track plays a freeze file. */
    void liveGains();
    void commitGains();
    /** The 30 Hz tick: closes once the track or kit is gone, else refreshes. */
    void timerTick();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void paintMiniMap (juce::Graphics&);
    void paintPad (juce::Graphics&, int row, int column);
    void paintStrip (juce::Graphics&);

private:
    void timerCallback() override   { timerTick(); }
    /** Any change in the edit's tree may change the kit: the next tick reads it again. */
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override   { editChanged = true; }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override               { editChanged = true; }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override        { editChanged = true; }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override                { editChanged = true; }
    void valueTreeRedirected (juce::ValueTree&) override                                 { editChanged = true; }
    /** The kit's on state read into the power button. */
    void refreshPower();
    void scrollMapTo (int mouseY);
    void setDropNote (int note);

    std::unique_ptr<juce::FileChooser> chooser;
    juce::ValueTree editState;
    bool editChanged = true;
    JUCE_DECLARE_WEAK_REFERENCEABLE (DrumRackView)
    JUCE_DECLARE_NON_COPYABLE (DrumRackView)
};
