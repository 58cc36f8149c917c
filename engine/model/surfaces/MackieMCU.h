#pragma once

#include "ControlSurface.h"
#include "MackieProtocol.h"

#include <array>

namespace tracktion::engine
{

/** The Mackie Control protocol: the MCU itself, its extenders (strips only, no master
    fader or transport) and surfaces that speak it (Icon Pro G2).

    Keys: the shift key gives redo, save-as, abort-restart, home and end, clear-all-mute
    and, in zoom mode, zoom-to-selection; option turns the strip keys into solo-isolate,
    input-monitor and volume-only mute and the cursor keys into marker steps; control
    turns left/right into mark in/out. Zoom and nudge are cursor-key modes. */
class MackieMCU : public ControlSurface
{
public:
    MackieMCU (ExternalController&, SurfaceKind);
    ~MackieMCU() override;

    SurfaceKind getKind() const override                { return kind; }
    int getNumberOfFaderChannels() const override       { return mackie::numStrips; }
    bool hasMasterFader() const override                { return ! isExtender(); }
    bool isExtender() const noexcept                    { return kind == SurfaceKind::mackieExtender; }

    void acceptMidiMessage (const juce::MidiMessage&) override;

    void initialiseDevice (bool connecting) override;
    void moveFader (int strip, float position) override;
    void moveMasterFader (float position) override;
    void movePanPot (int strip, float pan) override;
    void updateStripStates (int strip, bool muted, bool soloed, bool armed) override;
    void setStripName (int strip, const juce::String&) override;
    void setStripSelected (int strip, bool selected) override;
    void clearStrip (int strip) override;
    void setKeyLight (SurfaceKey, bool lit) override;
    void playStateChanged (bool) override;
    void recordStateChanged (bool) override;

    /** A V-pot tick moves pan by this much (of -1..1) and a send by this much (of 0..1). */
    static constexpr float panStepPerTick = 0.02f;
    static constexpr float auxStepPerTick = 0.01f;
    /** The sends a V-pot can reach: pressing Send again steps to the next. */
    static constexpr int maxSends = 8;

    enum class VPotMode { pan, send };
    VPotMode getVPotMode() const noexcept               { return vPotMode; }
    int getSendIndex() const noexcept                   { return sendIndex; }

private:
    enum class CursorMode { normal, zoom, nudge };

    const SurfaceKind kind;
    VPotMode vPotMode = VPotMode::pan;
    CursorMode cursorMode = CursorMode::normal;
    int sendIndex = 0;
    bool shiftHeld = false, optionHeld = false, controlHeld = false;
    bool rewindIsHome = false, fastForwardIsEnd = false;
    std::array<bool, mackie::numStrips + 1> touched {};   // the last one is the master

    // What the device was last sent (-1: unknown), so unchanged state is not re-sent.
    std::array<int, mackie::numStrips + 1> faderSent {};
    std::array<int, mackie::numStrips> ringSent {};
    std::array<juce::String, mackie::numStrips> nameSent;
    std::array<int, 128> lightSent {};

    void handleNote (int note, bool pressed);
    bool handleStripKey (int note, bool pressed);
    void handleCursor (int note);
    void handleTransport (int note, bool pressed);
    void handleControlChange (int cc, int value);
    void handleFader (int channel1Based, int value);
    void setAssignmentLights();
    void setCursorModeLights();

    void sendLight (int note, bool lit);
    void sendFader (int channel1Based, float position);
    void sendText (int offset, const juce::String&);
    juce::uint8 getDeviceId() const noexcept;

    JUCE_DECLARE_NON_COPYABLE (MackieMCU)
};

} // namespace tracktion::engine
