#pragma once

#include "ExternalController.h"
#include "SurfaceKey.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tracktion::engine
{
class Engine;
class Edit;
class Track;
class AudioTrack;
class AuxSendPlugin;
class AutomatableParameter;
class SelectionManager;
struct ControlSurfaces;

/** The engine's control surfaces and the single path between them and the edit.

    Every surface event passes first through the host's hook for it, when one is set; a
    true answer (or a value, for the queries) means the host handled it and the engine
    does nothing further. Surface channels are the edit's tracks that channelTrackFilter
    accepts, in track-list order; the manager's bank offset says which channel sits on
    the first strip. Everything here runs on the message thread, except the MIDI entry
    points, which queue. */
class ExternalControllerManager : private juce::ValueTree::Listener,
                                  private juce::ChangeListener,
                                  private juce::AsyncUpdater
{
public:
    explicit ExternalControllerManager (Engine&);
    ~ExternalControllerManager() override;

    Engine& engine;

    //==============================================================================
    // Host hooks: empty until the host sets them; called on the message thread.
    std::function<bool (const Track&)> channelTrackFilter;
    std::function<bool (Track&, float value, bool isDelta)> onFaderMoved;
    std::function<bool (Edit&, float value, bool isDelta)> onMasterFaderMoved;
    std::function<bool (Track&, float value, bool isDelta)> onPanMoved;
    std::function<bool (Track&, bool volumeOnly)> onMutePressed;
    std::function<bool (Track&, bool isolate)> onSoloPressed;
    std::function<bool (Track&, bool inputMonitor)> onRecEnablePressed;
    std::function<bool (AudioTrack&, AuxSendPlugin&, float position)> onAuxMoved;
    std::function<bool (AudioTrack&, AuxSendPlugin&)> onAuxPressed;
    std::function<std::optional<float> (Track&)> faderPositionOverride;
    std::function<std::optional<float> (Edit&)> masterFaderPositionOverride;
    std::function<bool (ControlSurface&, SurfaceKey, float value)> onKeyPressed;
    std::function<bool (AutomatableParameter&, float value)> onParameterMoved;
    std::function<bool (AutomatableParameter&)> onParameterPressed;
    std::function<std::optional<bool> (SurfaceKey)> keyLightOverride;

    //==============================================================================
    /** Every controller, in the order they were made (the Mackie unit and its extenders
        first). */
    juce::Array<ExternalController*> getControllers() const;
    ExternalController* findController (const juce::String& name) const;
    /** Makes a controller of a kind; answers it. Strip offset: where its strips sit
        after the bank offset (an extender's strips follow the main unit's). */
    ExternalController& addController (const juce::String& name, SurfaceKind, int stripOffset = 0);
    /** Makes the built-in controllers for the kinds switched on. */
    void createControllers (const ControlSurfaces&);

    /** The MIDI input and back-channel (MIDI output) device names stored for the named
        controller in the engine's settings; both empty when none is stored. */
    std::pair<juce::String, juce::String> storedDevicesOf (const juce::String& controllerName) const;

    /** The names the built-in controllers get. */
    static juce::String getDefaultName (SurfaceKind, int extenderNumber = 0);
    static constexpr int numMackieExtenders = 3;

    //==============================================================================
    /** The surfaces follow this edit and selection from now on: a strip's SELECT key
        selects its track, and the strip of the selected track is lit. Detach before the
        selection manager goes away. */
    void setCurrentEdit (Edit*, SelectionManager*);
    /** The surfaces leave this edit (when they follow it). */
    void detachFromEdit (Edit*);
    Edit* getCurrentEdit() const;
    SelectionManager* getSelectionManager() const noexcept  { return selectionManager; }

    //==============================================================================
    /** A message from a MIDI input device; any thread. It goes to every enabled
        controller that listens to that device; answers whether one did (the input's
        devices hand every message here first, see constants::surfaceInputsAlsoPlay). */
    bool midiInputMessage (const juce::String& inputDeviceName, const juce::MidiMessage&);
    /** Where the surfaces' outgoing messages go when set (tests); empty, they go to the
        engine's MIDI output device of that name (system or virtual). */
    std::function<void (const juce::String& outputDeviceName, const juce::MidiMessage&)> onMidiOutput;

    /** Whether rewind (-1) or fast-forward (1) is winding the playhead; 0 when neither. */
    int getWindDirection() const noexcept                   { return windDirection; }

    //==============================================================================
    /** Surface channels: the tracks the filter accepts, in the edit's track order. */
    int getNumChannelTracks() const;
    Track* getChannelTrack (int channel) const;
    int getChannelNumberForTrack (const Track*) const;

    int getBankOffset() const noexcept                      { return bankOffset; }
    void setBankOffset (int);
    void changeFaderBank (int delta);
    /** The strips of all enabled units together: what a bank key moves by. */
    int getFaderBankStep() const;

    //==============================================================================
    /** Shows a position on the fader of the track at this index of the edit's track
        list, on whichever unit shows that track's channel. */
    void moveFader (int trackIndex, float position);
    void moveMasterFader (float position);
    void automationModeChanged (bool reading, bool writing);
    void snapChanged (bool snapOn);
    void updateScrollLights();
    void playStateChanged (bool playing);
    void recordStateChanged (bool recording);
    /** Shows every strip of every enabled surface again. */
    void refreshAllControllers();

    //==============================================================================
    // Engine-side entry points, called by the surfaces.
    bool hostTookKey (ControlSurface&, SurfaceKey, float value);
    bool getKeyLightToShow (SurfaceKey, bool engineState) const;
    float getFaderPositionToShow (Track&, float enginePosition) const;
    float getMasterFaderPositionToShow (Edit&, float enginePosition) const;
    void userMovedParameter (AutomatableParameter&, float value);
    void userPressedParameter (AutomatableParameter&);

    void userPressedKey (ControlSurface&, SurfaceKey, float value);
    void userMovedFader (int channel, float value, bool isDelta);
    void userMovedMasterFader (float value, bool isDelta);
    void userMovedPanPot (int channel, float value, bool isDelta);
    void userPressedMute (int channel, bool volumeOnly);
    void userPressedSolo (int channel);
    void userPressedSoloIsolate (int channel);
    void userPressedRecEnable (int channel, bool inputMonitor);
    /** A send pot turned by a relative amount; the send is the track's nth. */
    void userMovedAux (int channel, int sendIndex, float delta);
    void userPressedAux (int channel, int sendIndex);
    /** A strip's SELECT key: its track becomes the selection. */
    void userSelectedChannel (int channel);

private:
    friend class ExternalController;

    std::vector<std::unique_ptr<ExternalController>> controllers;
    juce::WeakReference<Edit> currentEdit;
    juce::ValueTree watchedState;
    SelectionManager* selectionManager = nullptr;
    int bankOffset = 0;
    bool automationReading = false, automationWriting = false, snapOn = false, scrollOn = false;
    bool loadingSettings = false;

    void controllerChanged (ExternalController&);

    template <typename Fn>
    void forEachActiveSurface (Fn&& fn)
    {
        for (auto& c : controllers)
            if (c->isEnabled() && c->getControlSurface() != nullptr)
                fn (*c->getControlSurface());
    }

    void refreshController (ExternalController&);
    /** The channel list is taken once per refresh, not once per strip. */
    void refreshController (ExternalController&, const juce::Array<Track*>& channels);
    void refreshStrip (ControlSurface&, int strip, const juce::Array<Track*>& channels);
    void refreshKeyLights (ControlSurface&);
    void sendMidiToDevice (const juce::String& deviceName, const juce::MidiMessage&);
    juce::Array<Track*> getChannelTracks() const;
    static AuxSendPlugin* findSend (AudioTrack&, int sendIndex);
    void performKeyAction (SurfaceKey, float value);
    /** Winds the current edit's playhead while a surface holds rewind or fast-forward. */
    class Winder;
    std::unique_ptr<Winder> winder;
    int windDirection = 0;
    void setWinding (int direction);
    void windStep (double seconds);
    void loadSettings();
    void saveSettings();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void handleAsyncUpdate() override;
    void setSelectionManager (SelectionManager*);

    JUCE_DECLARE_NON_COPYABLE (ExternalControllerManager)
};

} // namespace tracktion::engine
