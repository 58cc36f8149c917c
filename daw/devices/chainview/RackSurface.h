#pragma once

#include "daw/look/CellSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** The body of a rack's box in the device-chain view: the rack's parallel chains as
    columns, a bank of eight macro knobs at the left, a "+ CHAIN" zone at the right and a
    caption strip with the macro fold switch, the chain count and "SAVE".

    The surface changes nothing itself: every gesture becomes one catalogue command (a key
    and an argument object) handed to `onCommand`, and the effect comes back as the next
    rack description through `setRack`. A description that changes only levels, pan, mute,
    solo or macro values refreshes the controls in place (a drag in progress goes on); any
    other change rebuilds them. Message thread only. */
class RackSurface : public juce::Component
{
public:
    class ChainColumn;
    class DeviceRow;
    class MacroLabel;

    /** A caption text that calls back on a left press. */
    class CaptionButton : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        juce::String caption;
        std::function<void()> onClick;
        bool hovered = false;

        void paint (juce::Graphics&) override;
        void mouseEnter (const juce::MouseEvent&) override  { hovered = true; repaint(); }
        void mouseExit (const juce::MouseEvent&) override   { hovered = false; repaint(); }
        void mouseDown (const juce::MouseEvent&) override;
    };

    /** The "+ CHAIN" zone: a click adds an empty chain, a drop starts a chain with the
        dropped device. */
    class NewChainZone : public juce::Component, public juce::SettableTooltipClient, public juce::DragAndDropTarget
    {
    public:
        explicit NewChainZone (RackSurface* surface);

        RackSurface* owner;
        bool dragOver = false;
        bool hovered = false;

        void addEmptyChain();

        void paint (juce::Graphics&) override;
        void mouseEnter (const juce::MouseEvent&) override  { hovered = true; repaint(); }
        void mouseExit (const juce::MouseEvent&) override   { hovered = false; repaint(); }
        void mouseDown (const juce::MouseEvent&) override;

        bool isInterestedInDragSource (const SourceDetails&) override;
        void itemDragEnter (const SourceDetails&) override;
        void itemDragExit (const SourceDetails&) override;
        void itemDropped (const SourceDetails&) override;
    };

    RackSurface();
    ~RackSurface() override;

    std::function<void (const juce::String& key, const juce::var& args)> onCommand;
    std::function<void (const juce::String& text)> onStatus;
    /** A macro index to arm for mapping, or -1 to disarm. */
    std::function<void (int macro)> onArmMacro;
    std::function<void (int chain, int slot)> onOpenPlugin;
    std::function<void (int chain, const juce::String& device, int occ)> onOpenDevice;
    /** The surface's wanted width may have changed (a rebuild, the macro fold). */
    std::function<void()> onLayoutChanged;

    juce::var rackDesc;
    juce::String shownSig;
    /** The macro armed for mapping, -1 for none; the window writes it. */
    int armedMacro = -1;

    juce::TextButton saveButton { "SAVE" };
    CaptionButton macrosCaption;
    juce::OwnedArray<ChainColumn> columns;
    juce::OwnedArray<juce::Slider> macroKnobs;
    juce::OwnedArray<MacroLabel> macroLabels;
    NewChainZone newChainZone { this };
    juce::Rectangle<int> macroBankArea, captionArea;

    /** Whether the macro bank is open; shared by every surface, folded at each start. */
    static bool macrosOpen;
    /** Whether a rack preset of the name exists; set by the session window when it is
        built. Empty: every save goes through without asking. */
    static std::function<bool (const juce::String& name)> presetExists;

    /** The one entry for new data. */
    void setRack (const juce::var& description);
    /** The structure a description shows: names, device order and states, macro names and
        targets (no values). */
    static juce::String structureSig (const juce::var& description);

    void rebuild();
    void syncValues();

    /** Hands a command to the owner (nothing while `onCommand` is unset). */
    void command (const juce::String& key, juce::DynamicObject::Ptr args);

    /** Turns a drop on chain `chain` at row `position` (-1: the end) into a command. */
    void dropIntoChain (int chain, int position, const juce::String& description);
    /** A press on a macro label, on its × or elsewhere. */
    void macroClicked (int macro, bool onCross);
    void layoutMacros();

    void promptSavePreset();
    void savePresetNamed (const juce::String& name);
    void sendPresetSave (const juce::String& name);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The chain count the caption strip shows. */
    juce::String chainCountText() const;
    /** Whether the caption strip has room for the drop hint. */
    bool showsDropHint() const noexcept  { return captionArea.getWidth() >= 431; }

    /** The deck panel under the macro bank, the columns and the new-chain zone. */
    static void paintDeck (juce::Graphics&, juce::Rectangle<float>);
    /** Whether a drag description is one the surface takes. */
    static bool takesDrag (const juce::String& description);

    static const juce::String arpRefusal;

    /** A chain level fader: a plain slider with its own painting. */
    class ChainFader : public juce::Slider
    {
    public:
        void paint (juce::Graphics&) override;
    };

    /** One device of a chain: drag it to move it, double-click it to open it, × removes it. */
    class DeviceRow : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        DeviceRow (RackSurface* surface, int chain, int slotIndex, const juce::var& device);

        bool killHover = false;
        bool killPressed = false;
        RackSurface* owner;
        bool hovered = false;
        int chainIndex;
        int slot;
        juce::var deviceDesc;

        bool quarantined() const;
        bool notLoaded() const;
        bool isNative() const;
        void updateKillHover (juce::Point<int>);
        /** The × zone: the rightmost 18 px. */
        juce::Rectangle<int> killZone() const;
        /** What a drag of this row carries. */
        juce::String dragDescription() const;
        /** The picture that follows the pointer while the row is dragged: the device's name. */
        juce::Image dragImage() const;
        /** "QUARANTINED", "NOT LOADED" or empty. */
        juce::String badgeText() const;
        /** Where the name and the badge are drawn now (the badge empty when there is none). */
        juce::Rectangle<int> nameArea() const;
        juce::Rectangle<int> badgeArea() const;

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
    };

    /** One parallel chain: header with name and M, S, ×, the device rows, a "+ DEVICE"
        hint, and a level fader with level and pan cells. */
    class ChainColumn : public juce::Component, public juce::DragAndDropTarget
    {
    public:
        ChainColumn (RackSurface* surface, int index, const juce::var& chain);

        RackSurface* owner;
        int chainIndex;
        juce::var chainDesc;
        juce::Label nameLabel;
        juce::OwnedArray<DeviceRow> rows;
        juce::TextButton muteButton { "M" }, soloButton { "S" }, removeButton;
        ChainFader fader;
        CellSlider volumeCell, panCell;
        juce::Rectangle<int> rowsArea, headerArea, addHintArea;
        /** -2 no drag, -1 the end of the chain, 0 or more before that row. */
        int dropIndex = -2;

        void updateChips();
        void toggle (const juce::String& flag, bool value);
        void sendVolume (double db);
        /** The drop position of a drag at column y. */
        int dropPosition (int y) const;
        bool muted() const;

        void paint (juce::Graphics&) override;
        void resized() override;

        bool isInterestedInDragSource (const SourceDetails&) override;
        void itemDragEnter (const SourceDetails&) override;
        void itemDragMove (const SourceDetails&) override;
        void itemDragExit (const SourceDetails&) override;
        void itemDropped (const SourceDetails&) override;
    };

    /** The label under a macro knob: its first target with ×, "MAP", or "TOUCH…" while armed. */
    class MacroLabel : public juce::Component
    {
    public:
        MacroLabel (RackSurface* surface, int macro);

        RackSurface* owner;
        int macroIndex;
        bool compact = false;
        juce::String targetName;
        int targetChain = 0, targetSlot = 0, targetParam = 0;
        bool hovered = false;

        bool mapped() const noexcept  { return targetName.isNotEmpty(); }
        /** The text it shows now. */
        juce::String shownText() const;

        void paint (juce::Graphics&) override;
        void mouseEnter (const juce::MouseEvent&) override  { hovered = true; repaint(); }
        void mouseExit (const juce::MouseEvent&) override   { hovered = false; repaint(); }
        void mouseDown (const juce::MouseEvent&) override;
    };

private:
    void buildMacros();
    /** The command a drop description asks for; `position` is the row of a column (absent
        on the new-chain zone). False, and nothing set, for a description the surface does
        not take (an arpeggiator is refused with a status note). */
    bool dropCommand (const juce::String& description, std::optional<int> position, juce::String& key,
                      juce::DynamicObject& args);

    JUCE_DECLARE_WEAK_REFERENCEABLE (RackSurface)
    JUCE_DECLARE_NON_COPYABLE (RackSurface)
};
