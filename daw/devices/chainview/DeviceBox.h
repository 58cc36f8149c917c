#pragma once

#include "daw/devices/chainview/ChainMeters.h"
#include "daw/devices/chainview/DeviceChainView.h"

/** The smoked-glass console a zoomed device box shows: its knobs' values in one row, their
    captions and a power key of its own. */
class DeviceChainView::ConsolePanel : public juce::Component,
                                      private juce::Timer
{
public:
    ~ConsolePanel() override;

    struct Cap
    {
        juce::String text;
        juce::Rectangle<int> area;
    };

    std::vector<Cap> caps;
    /** The sliders (children of the box) whose values the panel prints, in column order. */
    std::vector<juce::Slider*> sliders;
    /** Every control placed over the panel (sliders, the channel control, the extras). */
    std::vector<juce::Component*> placed;
    int valueRowY = 52;
    int columnWidth = 58;
    /** x of the first knob column and the width of the control row, in panel coordinates. */
    int firstColumnX = 38;
    int rowWidth = 0;
    /** The top of a slider and the y of a caption below it. */
    int sliderTop = 6;
    int powerSize = 20;
    juce::Rectangle<int> powerArea;
    bool powerHover = false;
    std::function<bool()> isLit;
    std::function<void()> onPowerClick;
    juce::String lastValues;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;
};

/** The glass backdrop behind a box's knob block; takes no clicks. */
class DeviceChainView::SmokedStrip : public juce::Component
{
public:
    SmokedStrip()                                       { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override;
};

/** The level meter in the gutter in front of a box: the engine boundary of its tap slot. */
class DeviceChainView::BoundaryMeter : public juce::Component
{
public:
    explicit BoundaryMeter (int tapSlot) : tap (tapSlot) {}

    int tap = 0;
    chainmeters::Ballistics meter;

    void paint (juce::Graphics&) override;
};

/** The box of one built-in device in the chain view. */
class DeviceChainView::DeviceBox : public juce::Component
{
public:
    DeviceBox (DeviceChainView& view, const juce::String& type, int occurrence, const juce::var& entry, int chainIndex);
    ~DeviceBox() override;

    /** Lets the mouse over the box reveal a face's knob block. */
    class BandHover : public juce::MouseListener
    {
    public:
        explicit BandHover (DeviceBox& b) : box (b) {}
        void mouseEnter (const juce::MouseEvent&) override  { box.syncCompMiniReveal(); }
        void mouseExit (const juce::MouseEvent&) override   { box.syncCompMiniReveal(); }

    private:
        DeviceBox& box;
    };

    /** The state of a switch key in an entry; a missing "invert_left" or "invert_right" reads
        the entry's "invert", any other missing key false. */
    static bool toggleValue (const juce::var& entry, const juce::String& key);
    /** The clipper's oversampling key: "OS" below 2, else the factor and "×". */
    static juce::String oversampleLabel (int factor);
    /** The types whose face carries its own knob deck. */
    static bool isKnobFace (const juce::String& type);
    /** The parameter is shown by the face itself (no knob or console column for it). */
    static bool faceHidden (const juce::String& type, const juce::String& key);
    /** The least width a face of the type needs for that many sliders. */
    static int faceBoxW (const juce::String& type, int knobCount);

    /** The box's width in the strip. */
    int boxWidth() const;
    /** Dims the controls while the device is off. */
    void setKnobDim (bool enabled);
    /** The face shows the on/off state itself (never dimmed). */
    bool graphCarriesEnabled() const;
    /** Lets go of the held listen keys. */
    void releaseHolds();
    /** The compressor's knobs a style fixes are disabled (ratio and knee of "vocal"). */
    void syncCompAuto();
    /** Writes the entry's values into the standing controls, never sending an edit and
        never touching a control the user holds; a later change of the entry owes the face a
        feed (DeviceBoxSync.cpp). */
    void sync (const juce::var& entry);
    /** Feeds the face the device's current parameters and the chain engine's live values
        (FaceFeed.cpp). */
    void tickGraph (const juce::Array<juce::var>& entries, const juce::Array<float>& spectrum);
    /** Sets, without notification, the first knob of that key (full key, or base key with
        `byBase`) to the value; a key without a knob changes nothing. */
    void syncKnob (const juce::String& key, double value, bool byBase = false);
    /** The modulation menu of the box, as it is shown (DeviceBoxModulation in
        ModulatorEditor.cpp). */
    juce::PopupMenu lfoMenu() const;
    /** Shows the modulation menu at the mouse; the choice is handled later. */
    void showLfoMenu();
    /** Carries out a choice of the modulation menu (0 or less does nothing). */
    void handleLfoChoice (int result);
    /** Fills a knob face's deck from the box's knobs (keys, captions, value texts), marks
        the bipolar knobs, gives each a tooltip when it has none and hides the labels. */
    void wireKnobDeck();
    /** The box is one of the view's selected entries. */
    bool isSelectedInView() const;
    /** Shows the children a folded or unfolded box shows. */
    void syncFoldVisibility();
    /** Shows a zoomed box's console as the pointer reveals it. */
    void updateConsoleReveal();
    /** The knob block of a face shows while the pointer is over the box. */
    void syncCompMiniReveal();
    /** Gives the box a face (it becomes a child); null removes it. */
    void setFace (std::unique_ptr<juce::Component> newFace);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    DeviceChainView& view;
    juce::String type;
    int occurrence = 0;
    juce::TextButton powerButton { juce::String::fromUTF8 ("\xe2\x8f\xbb") };
    juce::TextButton removeButton { juce::String::fromUTF8 ("\xc3\x97") };
    juce::TextButton scButton { "SC" };
    bool scHeld = false;
    juce::TextButton osButton;
    juce::TextButton deltaButton;
    bool deltaHeld = false;
    juce::TextButton midButton { "M" };
    juce::TextButton sideButton { "S" };
    bool midHeld = false, sideHeld = false;
    juce::OwnedArray<juce::Slider> knobs;
    juce::OwnedArray<juce::Label> knobLabels;
    juce::StringArray paramKeys;
    juce::StringArray baseKeys;
    juce::String prefix;
    juce::String channel { "stereo" };
    int compStyle = 0;
    bool satMultiband = false;
    bool miniShown = false;
    BandHover bandHover { *this };
    std::unique_ptr<juce::ComboBox> keyCombo;
    std::unique_ptr<juce::TextButton> scAutoButton;
    juce::OwnedArray<juce::TextButton> toggles;
    juce::StringArray toggleKeys;
    int chainIndex = -1;
    bool folded = false;
    std::unique_ptr<juce::Component> face;
    /** The spoken zones laid over the face (SpokenFaces.cpp). */
    dawui::SpokenZoneLayer spokenZones;
    /** The spectrogram's read position in its meter's column stream (0 after a reset). */
    std::int64_t spectrogramCursor = 0;
    /** The spectrogram feed's buffers, kept between feeds so that they are not made anew on
        every tick: the columns read (360 bytes each) and their times, the bar and beat of each
        column, and the band history's rows and second rows (FaceFeedStereoAndSpace.cpp). */
    std::vector<std::uint8_t> spectrogramColumns;
    std::vector<double> spectrogramColumnTimes;
    std::vector<int> spectrogramBars;
    std::vector<float> spectrogramBeats;
    std::vector<float> spectrogramBandRows, spectrogramSecondRows;
    ConsolePanel console;
    SmokedStrip smokedStrip;
    int consoleRevealShown = -1;
    /** The box's live parameter targets that carry a modulator. */
    juce::StringArray modulatedTargets;
    bool pressOnTitle = false;
    bool reordering = false;
    int dragStartX = 0;
    /** The box's levels at its tap. */
    chainmeters::Ballistics meter;
    /** The last chain entry written into the box, as one line of JSON; empty at construction. */
    juce::String entryText;
    /** Grows by one whenever `entryText` changes. */
    int entryRevision = 0;
    /** The `entryRevision` the face was last fed at (the face feed sets it). */
    int fedRevision = -1;
    /** The face must be fed again: set by a sync that changed the entry, cleared by the
        view's timer when it repaints the face. */
    bool faceFeedOwed = false;
    /** The spectrogram's on state as the face was last given it. */
    bool spectrogramOn = true;
    /** The box shows its own level column (`meterArea`), and where the delta chip and the
        gain-reduction bar stand in the title bar; empty for none. */
    bool meterColumn = false;
    juce::Rectangle<int> meterArea, chipArea, reductionArea;
    /** The types whose title bar shows a gain-reduction bar. */
    static bool showsReduction (const juce::String& type);

    /** The name the title bar shows: "MB Saturation" for a three-band saturation, else the
        device's label. */
    juce::String title() const;

    /** The live parameter target of knob j ("comp.threshold_db", "comp#1.ratio"). */
    juce::String lfoTarget (int j) const;

    /** The level entering this return device's wet insert and the insert's wet output level,
        in dB, from the chain engine (a device inside a "send_return" entry reads the engine's
        send-return levels) (FaceFeedStereoAndSpace.cpp). */
    float wetIn (const juce::Array<juce::var>& entries) const;
    float wetOut (const juce::Array<juce::var>& entries) const;

private:
    /** The feeds of the dynamics and colour faces (FaceFeed.cpp) and of the modulation, EQ,
        stereo, return and spectrogram faces (FaceFeedStereoAndSpace.cpp); each answers whether
        the box's type is one of its own. `entry` is void when the chain holds no such device. */
    bool feedDynamicsAndColour (const juce::var& entry, const juce::Array<float>& spectrum);
    bool feedStereoAndSpace (const juce::var& entry, const juce::Array<juce::var>& entries, const juce::Array<float>& spectrum);

    /** Gives the box the face of its type, wired to the edit path, and its knob deck
        (DeviceBoxFaces.cpp). */
    void buildFace (const juce::var& entry);
    /** The compressor face's style change: writes it, reloads the knobs it presets. */
    void compStyleChanged (int style);
    void buildKnob (const juce::String& label, const juce::String& key, double min, double max, int decimals, bool log,
                    const juce::var& entry);
    void buildExtras (const juce::var& entry);
    void layoutKnobFace (juce::Rectangle<int> body);
    void layoutConsole (juce::Rectangle<int> body);
    void layoutStripKnobs (juce::Rectangle<int> body);
    void layoutRevealedBlock (juce::Rectangle<int> body);
    void styleListenKey (juce::TextButton&);
    bool typeShows (const juce::Component& control) const;

    JUCE_DECLARE_NON_COPYABLE (DeviceBox)
};

// The plug-in box stands in the strip with the boxes above.
#include "daw/devices/chainview/PluginBox.h"

// The two band boxes (the EQ bank and the dynamic EQ) stand in the strip with the boxes above.
#include "daw/devices/chainview/DynEqBox.h"
