#pragma once

#include "daw/look/InlineRename.h"
#include "daw/mixer/MixerLooks.h"
#include "daw/mixer/StripWidgets.h"

#include "engine/model/Selectable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tracktion::engine
{
class AudioTrack;
class DeviceChainPlugin;
class Track;
class VolumeAndPanPlugin;
}

/** One vertical mixer strip: a track, a group bus, an FX return, a VCA or the master.
    The kind follows from what it was built with and from the setters called afterwards.
    The strip writes level, pan, width, track power and (without a mute handler) mute into
    the edit itself and reports them as co-edits; everything else goes to the window through
    the callback members, which the window fills after construction. Message thread only. */
class ChannelStrip : public juce::Component,
                     public juce::TooltipClient,
                     public juce::DragAndDropTarget
{
public:
    /** One entry of the output menu. */
    struct OutputTarget
    {
        juce::String value;          ///< what onOutput receives; compared with currentOutputValue
        juce::String label;          ///< the menu text
        bool separatorBefore = false;
    };

    /** One device chip of the insert rack. */
    struct Chip
    {
        juce::String type;
        int occurrence = 0;
        int count = 1;
        bool enabled = true;
        juce::Rectangle<int> area;
    };

    /** The panel the send knobs sit on; the send view scrolls it. */
    class SendContent : public juce::Component
    {
    public:
        explicit SendContent (ChannelStrip& owner) : strip (&owner) {}
        void paint (juce::Graphics&) override;

    private:
        ChannelStrip* strip;
    };

    ChannelStrip (tracktion::engine::AudioTrack* track, const juce::String& key, const juce::String& displayName,
                  tracktion::engine::VolumeAndPanPlugin* volumePlugin, bool hasTrackControls, juce::Colour headColour,
                  tracktion::engine::DeviceChainPlugin* chainPlugin);
    ~ChannelStrip() override;

    //==============================================================================
    // Callbacks the window fills; an empty one is skipped. To touch is to call onTouched
    // first, which every control handler does.
    std::function<void()> onTouched, onSelect, onContextMenu;
    std::function<void (const juce::String&)> onCoedit;
    std::function<void (const juce::String& key, float db)> onRideGain;
    std::function<void (const juce::String& target, float db)> onSendLevel;
    std::function<float (const juce::String& target)> sendLevelOf;
    std::function<void (float db)> onReturnLevel;
    std::function<void (bool preFader)> onReturnTap;
    std::function<bool()> returnIsPreFader, metersLive, automationArmed;
    std::function<void (const juce::String& param)> onRevealLane;
    std::function<bool()> volumeAutomated;
    std::function<void()> onArm;
    std::function<bool()> isArmed, receivesMidi, canFreeze;
    std::function<void (bool muted)> onMute;
    std::function<void (bool soloed)> onSolo;
    std::function<void (bool pan)> onDragStart, onDragEnd;
    std::function<void (bool pan, double value)> onGroupDrag;
    std::function<double()> delayMs;
    std::function<void (double ms)> onDelay;
    std::function<bool()> keepsLatency;
    std::function<void (bool keep)> onKeepLatency;
    std::function<bool()> showsKeepLatency;
    std::function<double()> sampleRate;
    std::function<juce::String()> currentOutput;
    std::function<juce::StringArray()> routeTargets;
    std::function<void (const juce::String&)> onOutput;
    std::function<juce::String()> currentOutputValue;
    std::function<std::vector<OutputTarget>()> outputTargets;
    std::function<juce::StringArray()> inputSources;
    std::function<juce::String()> currentInputSource;
    std::function<void (const juce::String&)> onInputSource;
    std::function<juce::StringArray()> inputChannels;
    std::function<juce::String()> currentInputChannel;
    std::function<void (const juce::String&)> onInputChannel;
    std::function<void()> onConfigureInputs;
    std::function<juce::String()> currentMonitor;
    std::function<void (const juce::String& mode)> onMonitor;
    std::function<void (const juce::String& type)> onOpenDevice;
    std::function<void (const juce::String& description, bool altHeld)> onDeviceDrop;
    std::function<void (juce::Rectangle<int> slot)> onAddDeviceAt;
    std::function<void (bool freeze)> onFreeze;
    std::function<void (const juce::String& newName)> onRename;

    //==============================================================================
    /** The name the rename box starts with; empty: the display name. */
    juce::String renameText;
    tracktion::engine::AudioTrack* track = nullptr;
    /** The same track while it lives: a rebuild uses the strip again only for its own track. */
    tracktion::engine::Selectable::WeakRef trackRef;
    /** The edit's master track, on the master strip only; its colour wins. */
    tracktion::engine::Track* masterTrack = nullptr;
    tracktion::engine::VolumeAndPanPlugin* volumePlugin = nullptr;
    /** The node key: a track name, "vca:" + name, "return:" + id or "master". */
    juce::String key;
    bool dropHover = false;
    juce::String displayName;
    /** The rename box over the name, made the first time a rename opens: a text field in
        every strip would be made and dropped again at each rebuild of the mixer, and each
        costs the display server a round trip. */
    InlineRename& renameField();
    /** Whether the rename box is open. */
    bool isRenaming() const { return renameBox != nullptr && renameBox->isVisible(); }
    /** A return's letter badge, "A" to "Z"; empty otherwise. */
    juce::String letter;
    bool hasTrackControls = false;
    bool selected = false, focused = false;
    /** The fader (and pan) move with the other selected strips': a frame of the accent
        colour around the fader says so. */
    bool ganged = false;
    juce::Colour headColour;
    tracktion::engine::Selectable::WeakRef chain;

    // Meter state (the live refresh fills it): smoothed peaks and RMS, the meter's held line,
    // the IN and OUT held peaks, the smoothed gain reduction (dB, 0 or more) and the clip latch.
    float peakL = -100.0f, peakR = -100.0f, rmsL = -100.0f, rmsR = -100.0f, heldPeak = -100.0f;
    float inPeak = -100.0f, outPeak = -100.0f, gainReductionDb = 0.0f;
    bool clipLatched = false;
    /** The track's volume lane is overridden by a move of the fader: the readout says so. */
    bool levelOverridden = false;
    /** The returns whose send is held by hand over its automation lane: their labels say so. */
    juce::StringArray heldSends;
    /** The colour of what a hand move holds over its automation (the fader's readout, a
        send's label). */
    static inline const juce::Colour heldByHandColour { 0xffe5484d };
    /** The level history: 270 meter ticks of two (9 s), RMS and peak, and a mark where the
        assistant's glow was on the strip; written at historyIndex, which then advances. */
    static constexpr int historyLength = 270;
    std::vector<float> levelHistory = std::vector<float> (historyLength, -100.0f);
    std::vector<float> peakHistory = std::vector<float> (historyLength, -100.0f);
    std::vector<std::uint8_t> historyMarks = std::vector<std::uint8_t> (historyLength, 0);
    int historyIndex = 0;
    bool mixSumShown = false, mixSumLow = false;
    float mixSumDb = 0.0f;
    juce::String mixSumReason;

    juce::Colour appliedTint { juce::Colours::transparentBlack };
    bool displayActive = true;
    float baseAlpha = 1.0f;
    FaderLookAndFeel faderLook;
    FlatKnobLookAndFeel sendLook;
    /** Two bipolar knob looks the strip keeps for knobs of its own; no control has them yet. */
    MixKnobLookAndFeel mixKnobLooks[2];
    std::vector<Chip> chips;
    juce::String chipSignature;
    bool chipsShowGr = false;
    int chainRevision = -1;

    //==============================================================================
    // Layout inputs the window sets, and the results every layout recomputes
    /** 0 narrow, 1 default, 2 wide (a VCA strip is always given 0). */
    int widthMode = 1;
    /** The strip shows its level-history wall instead of meter bars. */
    bool levelHistoryShown = false;
    /** Called after every switch of the level history through `setLevelHistoryShown`,
        changed or not; the window keeps its level-history list with it. */
    std::function<void (bool shown)> onLevelHistoryChanged;
    /** Shows or hides the level history, lays the strip out again and tells the window. */
    void setLevelHistoryShown (bool shown);
    /** The strip was built with a device-chain plug-in. */
    bool hasChainPlugin = false;

    int compactionLevel = 0;
    bool faderOnMeter = false;
    int meterInset = 0;
    juce::Rectangle<int> buttonRowArea, ioArea, ioInputLabelArea, ioMonitorLabelArea, ioOutputLabelArea;
    juce::Rectangle<int> inBarArea, outBarArea, readoutArea, volumeTipArea;
    juce::Rectangle<int> rackArea, panArea, delayCellArea, meterArea, scaleArea, grArea, historyArea, foldArea;
    int rackRows = 0;
    juce::Array<juce::Rectangle<int>> rackSlots;
    float rackScroll = 0.0f;
    int rackScrollRounded = 0, rackContentHeight = 0;
    int hoveredSlot = -1, hoveredChip = -1;
    /** The pointer is over the fold button of a group head. */
    bool foldHover = false;

    juce::String frozenBy;
    /** The track's instrument is switched off (its MIDI plays nothing): a band over the
        meter says so. Followed by the slow refresh. */
    bool instrumentOff = false;

    //==============================================================================
    // Child widgets, in creation order
    FineSlider fader, pan;
    RibbonButton muteKey { "M", RibbonButton::Mark::none }, soloKey { "S", RibbonButton::Mark::none },
                 freezeKey { juce::String::fromUTF8 ("\xe2\x9d\x84"), RibbonButton::Mark::none },
                 armKey { {}, RibbonButton::Mark::record };
    LampButton powerLamp { juce::String::fromUTF8 ("\xe2\x8f\xbb") };
    juce::TextButton outputButton { "Master" };
    FineSlider widthSlider;
    SendContent sendContent { *this };
    ScrollColumn sendView;
    DelayCellSlider delayCell;
    juce::TextButton keepLatencyButton { "Keep Latency" }, inputSourceButton { "Ext. In" }, inputChannelButton { "1/2" };
    RibbonButton monitorInKey { "In", RibbonButton::Mark::none }, monitorAutoKey { "Auto", RibbonButton::Mark::none },
                 monitorOffKey { "Off", RibbonButton::Mark::none };
    juce::TextButton tapButton { "Post" };

    juce::OwnedArray<FineSlider> sendKnobs;
    juce::StringArray sendTargets, sendLabels;
    bool ioIsMidi = false, ioKnown = false;
    bool isReturn = false, returnPreFader = false;
    juce::String returnId;
    bool isVca = false;
    std::function<float()> vcaGain;
    std::function<void (float)> onVcaGain;
    tracktion::engine::AudioTrack* groupTrack = nullptr;
    bool hasFoldButton = false, folded = false;
    std::function<void()> onFoldToggle;
    juce::Rectangle<int> foldButtonBounds;

    //==============================================================================
    // Construction and setters
    /** Turns the strip into a VCA strip reading and setting the VCA's gain in dB. */
    void setVcaControls (std::function<float()> getter, std::function<void (float)> setter);
    /** Switches the input rows between audio and MIDI wording (and asks for them). */
    void setIoInput (bool midi);
    /** Rebuilds the send knobs, one per target; a label past the end of labels is the target. */
    void setSendTargets (const juce::StringArray& targets, const juce::StringArray& labels);
    /** Turns the strip into an FX-return strip with its tap key. */
    void setReturnControls (const juce::String& returnId, bool preFader);
    /** The level the fader should show now: the chain's played gain lane, else its stem
        gain; else the volume plug-in's level; else 0 dB. */
    double faderSource() const;
    /** Shows the strip lit or dark (0.55 of its alpha). */
    void setDisplayActive (bool active);
    /** Reports a co-edit: "/api/set_stem?stem=" + the escaped key + "&" + text. */
    void pushEdit (const juce::String& text);
    /** The frozen track that locks this strip's level and width; empty when free. */
    juce::String lockedByFreeze() const;
    /** The device types that reduce gain. */
    static bool isGrType (const juce::String& type);
    /** The chain plug-in while it is alive, else null. */
    tracktion::engine::DeviceChainPlugin* liveChain() const;
    /** Whether the fader is the track gain, the stage before the channel's devices (with a
        device chain), rather than the volume after them. */
    bool faderIsTrackGain() const;
    /** "Track gain" or "Volume", and what that stage is, for the fader's and readout's tips. */
    juce::String levelStageTitle() const;
    juce::String levelStageText() const;
    juce::String levelTip() const;

    //==============================================================================
    // Colours, chips, live cells and speech
    juce::Colour rawHeadColour() const;
    /** The head colour as painted: desaturated to 0.06 and dimmed to 0.8 while dark. */
    juce::Colour headColourShown() const;
    /** The head colour of the selected look (brightened by 0.08 while selected). */
    juce::Colour selectedHeadColour() const;
    /** The ink on a head colour: the dark ink where it contrasts at least as well as white. */
    static juce::Colour headInk (juce::Colour head);
    void updateLampBar();
    /** Repaints the strip while its track or fader glows, else the rack while the first
        device of a chip glows; nothing else. */
    void repaintIfGlowing();
    /** Sees every area `repaintIfGlowing` repaints (the whole strip as its local bounds). */
    std::function<void (juce::Rectangle<int>)> onGlowRepaint;
    /** Rebuilds the chips when the chain changed (or always with force); true when they did. */
    bool refreshChainChips (bool force);
    void refreshMonitorKeys();
    void refreshIoCells();
    void refreshKeepLatch();
    void reflectReturnTap();
    void reflectLevelOverride();
    /** A send knob's tooltip: the return it feeds, and whether a hand move holds it. */
    juce::String sendTip (const juce::String& target, const juce::String& label) const;
    /** Follows the freeze lock of the track: locks or frees the fader and width and empties
        the meters when the lock begins. */
    void reflectFrozenLock();
    void nameForSpeech();
    void applyIdentity();
    /** Opens the inline rename over the name (only while onRename is set). */
    void startRename();

    //==============================================================================
    // The live refresh (ChannelStripTimer.cpp): the 60 Hz tick, its clock and its state

    /** The time the ballistics read, in milliseconds; tests set their own. */
    using Clock = juce::int64 (*)();
    static void setClock (Clock clockOrNullForTheMillisecondCounter) noexcept;
    static juce::int64 nowMs() noexcept;

    /** One tick of the timer: followed controls, keys, chips and meters (nothing while the
        strip is not showing). `everyPart` makes it a slow tick whatever the count: the timer
        ticks that way while every strip rests. */
    void tick (bool everyPart = false);

    /** True when the last tick left nothing that further ticks would move: no fast control
        refresh, meters not live and painted at rest (or the strip not showing). */
    bool restsAfterTick = false;

    /** Whether the strips' shared timer runs at its full rate (false: every strip rested for
        a while, and it ticks ten times a second until a strip moves or a meter wakes), and
        the ticks it ran. */
    static bool tickerRunsFast() noexcept;
    static juce::int64 tickerTicks() noexcept;

    /** Ticks of control refresh after a change (half a second). */
    static constexpr int fastRefreshTicks = 30;
    int tickCount = 0, fastRefresh = 0;
    juce::int64 heldPeakMs = 0, clipMs = 0, inHoldMs = 0, outHoldMs = 0, lastMeterMs = 0;
    bool metersWereActive = false;
    int historyTick = 0;
    int paintedInTenths = -1001, paintedOutTenths = -1001;
    bool paintedClip = false;
    /** What the meter, its history wall and the gain-reduction bar show, in steps finer than
        a pixel (meterPicture); the live refresh repaints them only when it changed. */
    using MeterPicture = std::array<int, 8>;
    MeterPicture meterPicture() const;
    MeterPicture paintedMeter {};
    bool meterPaintOwed = true;
    /** The history entries written in a row that draw nothing (silent, no glow mark). */
    int quietHistoryEntries = 0;
    bool keepLatencyStyled = false, armHintShown = false;
    /** How many times the strip read the chain's meter snapshot (through the 4 ms cache). */
    int snapshotReads = 0;

    //==============================================================================
    // Layout
    /** The column a strip of that width mode takes in the mixer (a VCA's is always 60). */
    static int columnWidth (int widthMode, bool vca);
    /** A strip's width in its column: 4 pixels narrower. */
    static int stripWidth (int widthMode, bool vca)  { return columnWidth (widthMode, vca) - 4; }

    void resized() override;
    /** Lamp slot, fold button, VCA mark, return-letter badge and name; empty when not shown. */
    std::array<juce::Rectangle<int>, 5> headBarLayout() const;
    /** 15, 14, 13 or 12: the bold font height the name fits the width in. */
    static int nameFontHeight (const juce::String& name, int width);
    void layoutInsertRack();
    /** The empty rack slot under the point, or -1. */
    int emptySlotAt (juce::Point<int> p) const;
    bool showsHandCursorAt (juce::Point<int> p) const;
    void reresolveRackHover();

    //==============================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    /** The margin of the meter's dB scale: 0 in fader-on-meter mode, else 6. */
    int scaleMargin() const  { return faderOnMeter ? 0 : 6; }
    /** The meter scale's marks as the painter draws them, in order: (dB, row). */
    static std::vector<std::pair<int, int>> meterScaleMarks (juce::Rectangle<int> meter, int margin);
    /** A scale mark's label, signed as a fader's dB: "+6", "0", "\u22126". */
    static juce::String scaleLabel (int db);

    //==============================================================================
    // The pointer on the painted areas, tooltips and drops (ChannelStripPointer.cpp)
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    juce::String getTooltip() override;
    /** The tooltip of a point of the strip; empty where the children speak for themselves. */
    juce::String tooltipAt (juce::Point<int> p) const;
    /** The master's paragraph after the IN bar's tooltip; empty on every other strip. */
    juce::String mixSumTip() const;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    /** The head bar: where the name, the lamp and the fold button sit. */
    juce::Rectangle<int> headBarArea() const  { return { 2, 2, juce::jmax (0, getWidth() - 4), 26 }; }

    /** A menu of the strip and what a pick of an id does (nothing once the strip is gone). */
    struct StripMenu
    {
        juce::PopupMenu menu;
        std::function<void (int)> pick;
    };

    /** The output button's menu: the window's targets, else "Master" and the route targets. */
    StripMenu outputMenu();
    /** An input button's menu from the list and current getters; "Configure…" (9000) last
        when the window can configure inputs. Empty without the list or the setter. */
    StripMenu inputMenu (std::function<juce::StringArray()> list, std::function<juce::String()> current,
                         std::function<void (const juce::String&)> setter);
    /** The delay cell's unit menu: "Milliseconds" (1) and "Samples" (2). */
    StripMenu delayUnitMenu();

    /** The delay text in the unit the preference chooses ("10.00 ms", "480 smp"). */
    juce::String delayText (double ms) const;
    /** Typed delay text to milliseconds: "smp"/"sample" or "ms" name the unit, else the preference does. */
    double parseDelay (const juce::String& text) const;
    /** The pan's text: "C", or 0 … 50 followed by "L" or "R". */
    static juce::String panText (double value);
    static double parsePan (const juce::String& text);
    static juce::String widthText (double value);
    static double parseWidth (const juce::String& text);
    static juce::String sendText (double db);

private:
    std::unique_ptr<InlineRename> renameBox;
    /** The strips share one 60 Hz timer, so the timer thread wakes once a frame for all. */
    void startLiveRefresh();
    void stopLiveRefresh();
    void refreshControls();
    void refreshKeys();
    /** The meter step of a tick; true when steps 6 and 7 (repaints) are to run. */
    bool runMeters();
    void repaintMeters (bool slowTick);
    void resetMeterState();
    void drawHistoryWall (juce::Graphics&, juce::Colour colour);
    void paintHeadBar (juce::Graphics&, juce::Rectangle<float> stripe, const std::array<juce::Rectangle<int>, 5>& bar,
                       juce::Colour selectedHead, juce::Colour ink);
    void drawInsertRack (juce::Graphics&, juce::Colour head);
    void drawRackSlots (juce::Graphics&);
    float glowOfChip (const Chip&) const;
    int chipAt (juce::Point<int> p) const;

    void attachControls();
    void faderMoved();
    void panMoved();
    void widthMoved();
    void powerClicked();
    void muteClicked();
    void soloClicked();
    void freezeClicked();
    void showMenu (StripMenu, juce::Component& target);
    double delayRate() const;
    void placeOutputKey (juce::Rectangle<int> area, bool inIoSection);

    JUCE_DECLARE_NON_COPYABLE (ChannelStrip)
};
