#pragma once

#include "SurfaceKey.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tracktion::engine
{
class Edit;
class ExternalController;
class ExternalControllerManager;

/** The kinds of hardware surface the engine can drive. */
enum class SurfaceKind
{
    mackieMCU,          // Mackie Control Universal: 8 strips, master fader, transport
    mackieExtender,     // Mackie Control extender: 8 more strips, no transport
    iconProG2,          // speaks the Mackie Control protocol
    tranzport,
    alphaTrack,
    remoteSL
};

/** One hardware surface's protocol: it turns the device's MIDI into the manager's user
    actions and the engine's state into MIDI for the device. Strip numbers passed in and
    out are 0-based on this unit; the controller adds its bank position.
    Everything here runs on the message thread. */
class ControlSurface
{
public:
    explicit ControlSurface (ExternalController&);
    virtual ~ControlSurface();

    ExternalController& getController() const noexcept     { return controller; }
    ExternalControllerManager& getManager() const noexcept;

    virtual SurfaceKind getKind() const = 0;
    /** The channel strips (faders) this unit has. */
    virtual int getNumberOfFaderChannels() const            { return 0; }
    virtual bool hasMasterFader() const                     { return false; }

    /** A message from the device. */
    virtual void acceptMidiMessage (const juce::MidiMessage&) {}

    //==============================================================================
    /** The device was connected (true) or is about to be released (false): forget what
        it was last sent, or blank it. */
    virtual void initialiseDevice (bool /*connecting*/)    {}
    virtual void moveFader (int /*strip*/, float /*position*/) {}
    virtual void moveMasterFader (float /*position*/)       {}
    /** Pan from -1 (left) to 1 (right). */
    virtual void movePanPot (int /*strip*/, float /*pan*/)  {}
    virtual void updateStripStates (int /*strip*/, bool /*muted*/, bool /*soloed*/, bool /*armed*/) {}
    virtual void setStripName (int /*strip*/, const juce::String&) {}
    /** Whether the strip's track is the selected one. */
    virtual void setStripSelected (int /*strip*/, bool /*selected*/) {}
    /** Nothing is on this strip any more (fader down, lights off, name blank). */
    virtual void clearStrip (int /*strip*/)                 {}
    virtual void setKeyLight (SurfaceKey, bool /*lit*/)     {}
    virtual void playStateChanged (bool /*playing*/)        {}
    virtual void recordStateChanged (bool /*recording*/)    {}

protected:
    ExternalController& controller;

    /** Sends a message down the controller's back channel (when it has one). */
    void sendMidi (const juce::MidiMessage&);
    /** The surface channel of a strip of this unit. */
    int channelForStrip (int strip) const;
    /** A key or transport control: the host's key hook first, then the engine's action. */
    void userPressedKey (SurfaceKey, float value = 0.0f);

    JUCE_DECLARE_NON_COPYABLE (ControlSurface)
};

} // namespace tracktion::engine
