#pragma once

#include "ControlSurface.h"
#include "MackieProtocol.h"

#include <array>

namespace tracktion::engine
{
class Plugin;
class AutomatableParameter;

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

    /** Pan and Send move the channels' pans and sends. Plug-in and EQ put the parameters of
        one plug-in on the V-pots (strip n: parameter page * 8 + n), each strip showing the
        parameter's name and its ring the value; the bank keys page through the parameters.
        Plug-in reaches the plug-in selected in the selection manager, else the first plug-in
        with parameters on the selected track (else on the first strip's track); EQ reaches
        the first plug-in of that track whose name holds "EQ". */
    enum class VPotMode { pan, send, plugin, eq };
    VPotMode getVPotMode() const noexcept               { return vPotMode; }
    int getSendIndex() const noexcept                   { return sendIndex; }
    int getParameterPage() const noexcept               { return parameterPage; }
    bool isParameterMode() const noexcept               { return vPotMode == VPotMode::plugin || vPotMode == VPotMode::eq; }
    /** The plug-in the V-pots reach in Plug-in or EQ mode; null in the other modes or when none fits. */
    Plugin* getParameterPlugin() const;

    /** A V-pot tick moves a parameter by this much of its normalised range. */
    static constexpr float parameterStepPerTick = 0.01f;

    /** In Plug-in and EQ mode the function keys report the plug-in keys instead of user
        actions: F1 the plug-in's switch, F2 solo of its track, F3 the track's plug-ins,
        F4 the master's plug-ins, F5 and F6 the previous and next preset. */
    struct PluginKey
    {
        int note;
        SurfaceKey key;
        float value;
    };

    static constexpr std::array<PluginKey, 6> pluginKeys {{
        { mackie::functionFirst + 0, SurfaceKey::pluginOnOff, 0.0f },
        { mackie::functionFirst + 1, SurfaceKey::soloPluginTrack, 0.0f },
        { mackie::functionFirst + 2, SurfaceKey::trackPluginsOnOff, 0.0f },
        { mackie::functionFirst + 3, SurfaceKey::masterPluginsOnOff, 0.0f },
        { mackie::functionFirst + 4, SurfaceKey::pluginPreset, -1.0f },
        { mackie::functionFirst + 5, SurfaceKey::pluginPreset, 1.0f },
    }};

private:
    enum class CursorMode { normal, zoom, nudge };

    const SurfaceKind kind;
    VPotMode vPotMode = VPotMode::pan;
    CursorMode cursorMode = CursorMode::normal;
    int sendIndex = 0, parameterPage = 0;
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
    void setVPotMode (VPotMode);
    AutomatableParameter* parameterOnStrip (int strip) const;
    /** Shows the parameters' names and values on the strips (Plug-in and EQ mode). */
    void showParameters();
    void sendRing (int strip, int value);
    void writeStripText (int strip, const juce::String&);
    void setCursorModeLights();

    void sendLight (int note, bool lit);
    void sendFader (int channel1Based, float position);
    void sendText (int offset, const juce::String&);
    juce::uint8 getDeviceId() const noexcept;

    JUCE_DECLARE_NON_COPYABLE (MackieMCU)
};

} // namespace tracktion::engine
