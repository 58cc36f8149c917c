/*
 * Ties one edit to the hardware control surfaces: the constructor makes a controller for each
 * wanted kind and then restores its ports and switch from the engine's settings. Changes in the
 * edit's state tree or selection redraw the enabled surfaces, with tracks mapped to strips through
 * the channel filter, the bank offset and the unit's own offset. User moves come back through the
 * userMoved and userPressed methods, where a host hook, if set, is asked first and the engine acts
 * only when the hook declines. Override hooks can likewise replace what faders and some key lights
 * show.
 */
#include "ExternalControllerManager.h"
#include "MackieMCU.h"
#include "SimpleSurface.h"
#include "../AudioTrack.h"
#include "../AutomatableParameter.h"
#include "../Edit.h"
#include "../EditTracks.h"
#include "../Engine.h"
#include "../EngineBehaviour.h"
#include "../FolderTrack.h"
#include "../SelectionManager.h"
#include "../EngineConstants.h"
#include "../../devices/DeviceManager.h"
#include "../../devices/MidiOutputDevice.h"
#include "../../inputs/EditInputDevices.h"
#include "../../playback/TransportControl.h"
#include "../../plugins/AuxSendPlugin.h"
#include "../../plugins/VCAPlugin.h"
#include "../../plugins/VolumeAndPanPlugin.h"
#include "../../io/SafeParse.h"
#include "../../io/XmlWriter.h"

namespace tracktion::engine
{

namespace controller_manager_detail
{
    /** Where the controllers' ports and switches are kept in the engine's settings. */
    static constexpr const char* settingsKey = "externalControllers";

    // Gives null for a track that is neither audio nor folder, so callers must test the result.
    static VolumeAndPanPlugin* volumePluginOf (Track& t)
    {
        if (auto* at = dynamic_cast<AudioTrack*> (&t))
            return at->getVolumePlugin();

        if (auto* ft = dynamic_cast<FolderTrack*> (&t))
            return ft->getVolumePlugin();

        return nullptr;
    }

    /** The fader a channel's level lives on: a folder's VCA, else its volume plug-in. */
    static float engineFaderPosition (Track& t)
    {
        // The VCA is tried before the folder's own volume plug-in. setEngineFaderPosition keeps
        // the same order, so a relative move starts from the level that the surface shows.
        if (auto* ft = dynamic_cast<FolderTrack*> (&t))
            if (auto* vca = ft->getVCAPlugin())
                return vca->getSliderPos();

        if (auto* vp = volumePluginOf (t))
            return vp->getSliderPos();

        // A track with no level of its own shows its fader at the bottom.
        return 0.0f;
    }

    // An absolute value replaces the position and a delta is added to it; both end up within 0 to
    // 1. A fader at 0.95 moved by a delta of 0.1 stops at 1.0.
    static void setEngineFaderPosition (Track& t, float value, bool isDelta)
    {
        auto apply = [&] (float current) { return juce::jlimit (0.0f, 1.0f, isDelta ? current + value : value); };

        if (auto* ft = dynamic_cast<FolderTrack*> (&t))
            if (auto* vca = ft->getVCAPlugin())
                return vca->setSliderPos (apply (vca->getSliderPos()));

        if (auto* vp = volumePluginOf (t))
            vp->setSliderPos (apply (vp->getSliderPos()));
    }
}

//==============================================================================
class ExternalControllerManager::Winder : public juce::Timer
{
public:
    explicit Winder (ExternalControllerManager& m) : manager (m) {}

    void timerCallback() override
    {
        // The step is speed times elapsed time: at 10 seconds per second and a 50 ms step, each
        // tick would move 0.5 seconds, backwards when the direction is -1.
        manager.windStep (manager.windDirection * constants::surfaceWindSecondsPerSecond
                          * constants::surfaceWindStepMs / 1000.0);
    }

    ExternalControllerManager& manager;
};

namespace
{
    /** The manager whose constructor runs on this thread: the engine makes its devices after
        it, so nothing can be sent to a device yet. */
    thread_local const ExternalControllerManager* controllerManagerBeingMade = nullptr;
}

// Controllers must exist before the settings are read, because loadSettings looks them up by name
// and skips entries it can't match.
ExternalControllerManager::ExternalControllerManager (Engine& e) : engine (e)
{
    // Set before the settings load, since switching a stored surface on can make it send.
    // sendMidiToDevice compares this mark with its own manager, so another manager is not
    // silenced.
    controllerManagerBeingMade = this;
    createControllers (engine.getEngineBehaviour().getDesiredControlSurfaces());
    loadSettings();
    controllerManagerBeingMade = nullptr;
}

ExternalControllerManager::~ExternalControllerManager()
{
    // Callbacks are cut off first: the pending refresh, then the tree and selection listeners. The
    // controllers go last but still explicitly, while the manager they refer to has its other
    // members.
    cancelPendingUpdate();
    watchedState.removeListener (this);
    setSelectionManager (nullptr);
    controllers.clear();
}

//==============================================================================
juce::Array<ExternalController*> ExternalControllerManager::getControllers() const
{
    juce::Array<ExternalController*> result;

    for (auto& c : controllers)
        result.add (c.get());

    return result;
}

// The name is compared exactly, and null means no such controller was made. If two shared a name,
// the first would be found.
ExternalController* ExternalControllerManager::findController (const juce::String& name) const
{
    for (auto& c : controllers)
        if (c->getName() == name)
            return c.get();

    return nullptr;
}

// These names also serve as keys in the saved settings, so changing one makes the ports stored
// under the old name unreachable. The number matters for extenders only.
juce::String ExternalControllerManager::getDefaultName (SurfaceKind kind, int extenderNumber)
{
    switch (kind)
    {
        case SurfaceKind::mackieMCU:        return "Mackie MCU";
        case SurfaceKind::mackieExtender:   return "Mackie MCU Extender " + juce::String (extenderNumber);
        case SurfaceKind::iconProG2:        return "Icon Pro G2";
        case SurfaceKind::tranzport:        return "Tranzport";
        case SurfaceKind::alphaTrack:       return "AlphaTrack";
        case SurfaceKind::remoteSL:         return "Novation ReMOTE SL";
    }

    return {};
}

ExternalController& ExternalControllerManager::addController (const juce::String& name, SurfaceKind kind, int stripOffset)
{
    // The controller is given its surface before it joins the list, so loops over the list don't
    // meet it half built. The list holds pointers, so the returned reference stays valid when the
    // list grows.
    auto c = std::make_unique<ExternalController> (*this, name, stripOffset);

    switch (kind)
    {
        // These three kinds share one protocol class, and the kind passed in tells it which unit
        // it drives.
        case SurfaceKind::mackieMCU:
        case SurfaceKind::mackieExtender:
        case SurfaceKind::iconProG2:    c->setControlSurface (std::make_unique<MackieMCU> (*c, kind)); break;
        case SurfaceKind::tranzport:    c->setControlSurface (std::make_unique<SimpleSurface> (*c, kind, 0)); break;
        case SurfaceKind::alphaTrack:   c->setControlSurface (std::make_unique<SimpleSurface> (*c, kind, 1)); break;
        case SurfaceKind::remoteSL:     c->setControlSurface (std::make_unique<SimpleSurface> (*c, kind, 8)); break;
    }

    controllers.push_back (std::move (c));
    return *controllers.back();
}

void ExternalControllerManager::createControllers (const ControlSurfaces& kinds)
{
    if (kinds.mackieMCU)
    {
        addController (getDefaultName (SurfaceKind::mackieMCU), SurfaceKind::mackieMCU);

        // Extenders sit to the right of the main unit, eight strips each.
        for (int i = 1; i <= numMackieExtenders; ++i)
            addController (getDefaultName (SurfaceKind::mackieExtender, i), SurfaceKind::mackieExtender, i * mackie::numStrips);
    }

    if (kinds.iconProG2)    addController (getDefaultName (SurfaceKind::iconProG2), SurfaceKind::iconProG2);
    if (kinds.tranzport)    addController (getDefaultName (SurfaceKind::tranzport), SurfaceKind::tranzport);
    if (kinds.alphaTrack)   addController (getDefaultName (SurfaceKind::alphaTrack), SurfaceKind::alphaTrack);

    // The compact ReMOTE SL is the same surface to the engine.
    if (kinds.remoteSL || kinds.remoteSLCompact)
        addController (getDefaultName (SurfaceKind::remoteSL), SurfaceKind::remoteSL);
}

//==============================================================================
void ExternalControllerManager::setCurrentEdit (Edit* edit, SelectionManager* sm)
{
    // Setting the same edit again keeps the bank where the user left it, but still takes the new
    // selection manager and redraws. A different edit starts at the first channel.
    if (edit != getCurrentEdit())
    {
        // Listeners belong to this ValueTree object rather than to the data it points at, so the
        // listener is taken off before the object is pointed at another tree and put back
        // afterwards.
        watchedState.removeListener (this);
        watchedState = edit != nullptr ? edit->state : juce::ValueTree();
        watchedState.addListener (this);
        currentEdit = edit;
        bankOffset = 0;
    }

    setSelectionManager (edit != nullptr ? sm : nullptr);

    for (auto& c : controllers)
        c->setEdit (edit);

    // Drawn last, once the edit, bank and selection are all in place, because the strips read all
    // three.
    refreshAllControllers();
}

void ExternalControllerManager::detachFromEdit (Edit* edit)
{
    // Without this return, null would match controllers that have no edit and also a manager
    // without a current edit.
    if (edit == nullptr)
        return;

    // A controller's edit is checked separately from the manager's, so controllers are released
    // even when the edit being detached is not the current one.
    for (auto& c : controllers)
        if (c->getEdit() == edit)
            c->setEdit (nullptr);

    if (edit == getCurrentEdit())
    {
        // The refresh below already shows the empty state, so a queued one has nothing left to do.
        // The bank offset is left alone here; the next edit set resets it.
        cancelPendingUpdate();
        watchedState.removeListener (this);
        watchedState = {};
        currentEdit = nullptr;
        setSelectionManager (nullptr);
        refreshAllControllers();
    }
}

Edit* ExternalControllerManager::getCurrentEdit() const
{
    return currentEdit.get();
}

void ExternalControllerManager::setSelectionManager (SelectionManager* sm)
{
    // Stopping here for an unchanged manager keeps the listener calls paired: one removal from the
    // old manager, one registration with the new.
    if (sm == selectionManager)
        return;

    if (selectionManager != nullptr)
        selectionManager->removeChangeListener (this);

    selectionManager = sm;

    if (selectionManager != nullptr)
        selectionManager->addChangeListener (this);
}

void ExternalControllerManager::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshAllControllers();
}

//==============================================================================
bool ExternalControllerManager::midiInputMessage (const juce::String& inputDeviceName, const juce::MidiMessage& m)
{
    // An empty name stands for no device in a controller's settings, so it must not count as a
    // match.
    if (inputDeviceName.isEmpty())
        return false;

    // Several controllers may read the same input, so the loop goes on after the first match and
    // each listener gets the message. The result tells the caller whether at least one took it.
    bool taken = false;

    for (auto& c : controllers)
        if (c->listensTo (inputDeviceName))
        {
            c->acceptMidiMessage (m);
            taken = true;
        }

    return taken;
}

void ExternalControllerManager::sendMidiToDevice (const juce::String& deviceName, const juce::MidiMessage& m)
{
    // A host hook takes the place of the device lookup entirely.
    if (onMidiOutput)
        return onMidiOutput (deviceName, m);

    // While the engine is still being made its device manager does not exist: the stored
    // surfaces' first refresh sends nothing.
    if (controllerManagerBeingMade == this)
        return;

    auto& devices = engine.getDeviceManager();

    // The first output with this name gets the message. If none has it, for instance because the
    // device is unplugged, the message is dropped silently.
    for (int i = 0; i < devices.getNumMidiOutDevices(); ++i)
        if (auto* out = devices.getMidiOutDevice (i); out != nullptr && out->getName() == deviceName)
            return out->sendMessageNow (m);
}

//==============================================================================
juce::Array<Track*> ExternalControllerManager::getChannelTracks() const
{
    // A track's place in this array is its channel number, so the order of the edit's track list
    // decides the order of the strips.
    juce::Array<Track*> result;
    auto* edit = getCurrentEdit();

    // Without the filter no track is a channel.
    if (edit == nullptr || ! channelTrackFilter)
        return result;

    for (auto* t : edit->getTrackList().getAllTracks())
        if (channelTrackFilter (*t))
            result.add (t);

    return result;
}

int ExternalControllerManager::getNumChannelTracks() const
{
    return getChannelTracks().size();
}

// Must number channels exactly as getChannelTracks does. The countdown runs only for tracks that
// pass the filter: with tracks A, X, B, C and X filtered out, channel 2 is tested as 2 at A, 1 at
// B and 0 at C, which is returned.
Track* ExternalControllerManager::getChannelTrack (int channel) const
{
    auto* edit = getCurrentEdit();

    if (edit == nullptr || ! channelTrackFilter || channel < 0)
        return nullptr;

    // Stops at the channel: a strip near the start of a long list does not walk all of it.
    for (auto* t : edit->getTrackList().getAllTracks())
        if (channelTrackFilter (*t) && channel-- == 0)
            return t;

    return nullptr;
}

int ExternalControllerManager::getChannelNumberForTrack (const Track* t) const
{
    // A track that the filter leaves out also gives -1, as it is not in the array.
    return t != nullptr ? getChannelTracks().indexOf (const_cast<Track*> (t)) : -1;
}

void ExternalControllerManager::setBankOffset (int newOffset)
{
    // The last channel can still be brought to the first strip: ten channels allow offsets 0 to 9.
    // The inner limit keeps the upper bound at 0 when there are no channels.
    newOffset = juce::jlimit (0, juce::jmax (0, getNumChannelTracks() - 1), newOffset);

    // At either end of the range a further bank press changes nothing, so nothing is sent to the
    // surfaces.
    if (newOffset == bankOffset)
        return;

    bankOffset = newOffset;
    refreshAllControllers();
}

void ExternalControllerManager::changeFaderBank (int delta)
{
    setBankOffset (bankOffset + delta);
}

// The step reaches the right-hand edge of the furthest enabled unit; it is not a sum of strips.
// With eight strips each, a main unit at offset 0 and an extender at offset 16 give 24, even if
// the extender between them is off.
int ExternalControllerManager::getFaderBankStep() const
{
    int step = 0;

    for (auto& c : controllers)
        if (c->isEnabled() && c->getNumberOfFaderChannels() > 0)
            step = juce::jmax (step, c->stripOffset + c->getNumberOfFaderChannels());

    // At least 1, so banking still moves when no enabled surface has faders.
    return juce::jmax (1, step);
}

//==============================================================================
void ExternalControllerManager::moveFader (int trackIndex, float position)
{
    auto* edit = getCurrentEdit();

    if (edit == nullptr)
        return;

    // The index counts all tracks of the edit, including those that are not channels, so it has to
    // be turned into a channel number first.
    const int channel = getChannelNumberForTrack (edit->getTrackList().getAllTracks()[trackIndex]);

    if (channel < 0)
        return;

    for (auto& c : controllers)
    {
        // Channel 10 on a unit whose first strip is channel 8 lands on strip 2. Units where the
        // result falls outside their strips are passed over.
        const int strip = channel - c->getChannelStart();

        if (c->isEnabled() && strip >= 0 && strip < c->getNumberOfFaderChannels())
            c->getControlSurface()->moveFader (strip, position);
    }
}

void ExternalControllerManager::moveMasterFader (float position)
{
    forEachActiveSurface ([position] (ControlSurface& s)
    {
        if (s.hasMasterFader())
            s.moveMasterFader (position);
    });
}

void ExternalControllerManager::automationModeChanged (bool reading, bool writing)
{
    // Both flags are kept as well as sent, so that a later full refresh can light the keys again.
    automationReading = reading;
    automationWriting = writing;
    updateScrollLights();
}

void ExternalControllerManager::snapChanged (bool isOn)
{
    snapOn = isOn;
    updateScrollLights();
}

void ExternalControllerManager::updateScrollLights()
{
    // Sends the whole set of key lights handled by refreshKeyLights, not just the one that
    // changed.
    forEachActiveSurface ([this] (ControlSurface& s) { refreshKeyLights (s); });
}

void ExternalControllerManager::playStateChanged (bool playing)
{
    // Passed straight on without being kept here, unlike the automation and snap states.
    forEachActiveSurface ([playing] (ControlSurface& s) { s.playStateChanged (playing); });
}

void ExternalControllerManager::recordStateChanged (bool recording)
{
    forEachActiveSurface ([recording] (ControlSurface& s) { s.recordStateChanged (recording); });
}

void ExternalControllerManager::refreshAllControllers()
{
    // The channel list is built once and shared by all controllers, which saves a walk through the
    // edit's tracks for each strip.
    const auto channels = getChannelTracks();

    for (auto& c : controllers)
        refreshController (*c, channels);
}

void ExternalControllerManager::refreshController (ExternalController& c)
{
    refreshController (c, getChannelTracks());
}

void ExternalControllerManager::refreshController (ExternalController& c, const juce::Array<Track*>& channels)
{
    auto* surface = c.getControlSurface();

    // A disabled controller is not drawn. controllerChanged draws it in full when it is switched
    // on.
    if (! c.isEnabled() || surface == nullptr)
        return;

    for (int strip = 0; strip < surface->getNumberOfFaderChannels(); ++strip)
        refreshStrip (*surface, strip, channels);

    if (surface->hasMasterFader())
    {
        auto* edit = getCurrentEdit();
        auto* master = edit != nullptr ? edit->getMasterVolumePlugin() : nullptr;
        // Without a master plug-in the engine's position counts as 0, yet the override is still
        // asked. Without an edit there is nothing to ask about, so the fader goes to 0.
        surface->moveMasterFader (edit != nullptr ? getMasterFaderPositionToShow (*edit, master != nullptr ? master->getSliderPos() : 0.0f)
                                                  : 0.0f);
    }

    refreshKeyLights (*surface);
}

void ExternalControllerManager::refreshStrip (ControlSurface& surface, int strip, const juce::Array<Track*>& channels)
{
    // A juce::Array gives null for an index out of range, which is how strips past the last
    // channel get cleared: start 8 plus strip 3 is index 11, beyond a list of ten.
    auto* track = channels[surface.getController().getChannelStart() + strip];

    if (track == nullptr)
        return surface.clearStrip (strip);

    // Used for the pan only, and may be null, which shows as centre. The level is read separately
    // because a folder's may come from its VCA.
    auto* vp = controller_manager_detail::volumePluginOf (*track);
    surface.setStripName (strip, track->getName());
    surface.setStripSelected (strip, selectionManager != nullptr && selectionManager->isSelected (track));
    surface.moveFader (strip, getFaderPositionToShow (*track, controller_manager_detail::engineFaderPosition (*track)));
    surface.movePanPot (strip, vp != nullptr ? vp->getPan() : 0.0f);
    auto* audio = dynamic_cast<AudioTrack*> (track);
    // Only audio tracks can show as armed; a folder's light stays off.
    const bool armed = audio != nullptr && track->edit.getEditInputDevices().isTrackArmed (*audio);
    surface.updateStripStates (strip, track->isMuted (false), track->isSolo (false), armed);
}

void ExternalControllerManager::refreshKeyLights (ControlSurface& surface)
{
    // The reading light shows the engine's state directly, while the three below can be replaced
    // by the host's override.
    surface.setKeyLight (SurfaceKey::automationReading, automationReading);
    surface.setKeyLight (SurfaceKey::automationWriting, getKeyLightToShow (SurfaceKey::automationWriting, automationWriting));
    surface.setKeyLight (SurfaceKey::snap, getKeyLightToShow (SurfaceKey::snap, snapOn));
    surface.setKeyLight (SurfaceKey::scroll, getKeyLightToShow (SurfaceKey::scroll, scrollOn));
}

void ExternalControllerManager::controllerChanged (ExternalController& c)
{
    // While loadSettings is applying entries, saving would write a half-restored set over the
    // stored one.
    if (! loadingSettings)
        saveSettings();

    if (! c.isEnabled() || c.getControlSurface() == nullptr)
        return;

    // A surface switched on, or moved to other ports, starts from a blank state.
    c.setEdit (getCurrentEdit());
    // The device is initialised before the refresh, so the strips and lights are drawn onto the
    // reset state rather than wiped by it.
    c.getControlSurface()->initialiseDevice (true);
    refreshController (c);
}

//==============================================================================
bool ExternalControllerManager::hostTookKey (ControlSurface& surface, SurfaceKey key, float value)
{
    // With no hook set this is false, and the engine's own action runs.
    return onKeyPressed && onKeyPressed (surface, key, value);
}

bool ExternalControllerManager::getKeyLightToShow (SurfaceKey key, bool engineState) const
{
    if (keyLightOverride)
        if (auto lit = keyLightOverride (key))
            return *lit;

    return engineState;
}

float ExternalControllerManager::getFaderPositionToShow (Track& t, float enginePosition) const
{
    // As with the key lights, a returned position of 0 counts as an answer.
    if (faderPositionOverride)
        if (auto pos = faderPositionOverride (t))
            return *pos;

    return enginePosition;
}

float ExternalControllerManager::getMasterFaderPositionToShow (Edit& e, float enginePosition) const
{
    if (masterFaderPositionOverride)
        if (auto pos = masterFaderPositionOverride (e))
            return *pos;

    return enginePosition;
}

void ExternalControllerManager::userMovedParameter (AutomatableParameter& p, float value)
{
    // A hook that returns true has dealt with the move, and the parameter is then not touched
    // here.
    if (onParameterMoved && onParameterMoved (p, value))
        return;

    p.midiControllerMoved (value);
}

void ExternalControllerManager::userPressedParameter (AutomatableParameter& p)
{
    if (onParameterPressed && onParameterPressed (p))
        return;

    p.midiControllerPressed();
}

void ExternalControllerManager::userPressedKey (ControlSurface& surface, SurfaceKey key, float value)
{
    if (! hostTookKey (surface, key, value))
        performKeyAction (key, value);
}

void ExternalControllerManager::setWinding (int direction)
{
    // The timer reads the direction at each tick, so going from rewind to fast forward takes
    // effect at the next tick without restarting a running timer.
    windDirection = direction;

    if (winder == nullptr)
        winder = std::make_unique<Winder> (*this);

    if (direction == 0)
        winder->stopTimer();
    else if (! winder->isTimerRunning())
        winder->startTimer (constants::surfaceWindStepMs);
}

void ExternalControllerManager::windStep (double seconds)
{
    auto* edit = getCurrentEdit();

    // Stopping only halts the timer and leaves the winder alive, so this can run from within the
    // winder's own callback.
    if (edit == nullptr)
        return setWinding (0);

    auto& transport = edit->getTransport();

    // A move would end the take: a recording that starts stops the wind.
    if (transport.isRecording())
        return setWinding (0);

    // Winding back stops at the start: from 0.3 seconds, a step of -0.5 gives 0. No upper limit is
    // applied here.
    transport.setPosition (TimePosition::fromSeconds (juce::jmax (0.0, transport.getPosition().inSeconds() + seconds)));
}

void ExternalControllerManager::performKeyAction (SurfaceKey key, float value)
{
    auto* edit = getCurrentEdit();

    if (edit == nullptr)
        return;

    switch (key)
    {
        case SurfaceKey::undo:          edit->undo(); break;
        case SurfaceKey::redo:          edit->redo(); break;
        // The wind keys act on press and release alike: a value other than 0 starts the wind and 0
        // ends it.
        case SurfaceKey::rewind:        setWinding (value != 0.0f ? -1 : 0); break;
        case SurfaceKey::fastForward:   setWinding (value != 0.0f ? 1 : 0); break;
        // The value is a signed number of ticks, so a negative one jogs backwards through the same
        // step as the wind, including its stop while recording.
        case SurfaceKey::jogWheel:      windStep (value * constants::surfaceJogSecondsPerTick); break;
        default: break;
    }
}

//==============================================================================
void ExternalControllerManager::userMovedFader (int channel, float value, bool isDelta)
{
    if (auto* t = getChannelTrack (channel))
        if (! (onFaderMoved && onFaderMoved (*t, value, isDelta)))
            controller_manager_detail::setEngineFaderPosition (*t, value, isDelta);
}

void ExternalControllerManager::userMovedMasterFader (float value, bool isDelta)
{
    auto* edit = getCurrentEdit();

    // A hook that returns true ends the move here, before the engine's master plug-in is looked
    // up.
    if (edit == nullptr || (onMasterFaderMoved && onMasterFaderMoved (*edit, value, isDelta)))
        return;

    if (auto* master = edit->getMasterVolumePlugin())
        master->setSliderPos (juce::jlimit (0.0f, 1.0f, isDelta ? master->getSliderPos() + value : value));
}

void ExternalControllerManager::userMovedPanPot (int channel, float value, bool isDelta)
{
    auto* t = getChannelTrack (channel);

    if (t == nullptr || (onPanMoved && onPanMoved (*t, value, isDelta)))
        return;

    if (auto* vp = controller_manager_detail::volumePluginOf (*t))
        vp->setPan (juce::jlimit (-1.0f, 1.0f, isDelta ? vp->getPan() + value : value));
}

void ExternalControllerManager::userPressedMute (int channel, bool volumeOnly)
{
    auto* t = getChannelTrack (channel);

    if (t == nullptr || (onMutePressed && onMutePressed (*t, volumeOnly)))
        return;

    // The plug-in is looked up only for a volume-only press. If the track has none, the press
    // falls through to the track's own mute instead of being lost.
    if (auto* vp = volumeOnly ? controller_manager_detail::volumePluginOf (*t) : nullptr)
        vp->muteOrUnmute();
    else
        t->setMute (! t->isMuted (false));
}

void ExternalControllerManager::userPressedSolo (int channel)
{
    if (auto* t = getChannelTrack (channel))
        if (! (onSoloPressed && onSoloPressed (*t, false)))
            t->setSolo (! t->isSolo (false));
}

void ExternalControllerManager::userPressedSoloIsolate (int channel)
{
    if (auto* t = getChannelTrack (channel))
        if (! (onSoloPressed && onSoloPressed (*t, true)))
            t->setSoloIsolate (! t->isSoloIsolate (false));
}

void ExternalControllerManager::userPressedRecEnable (int channel, bool inputMonitor)
{
    // Without the hook there is nothing to arm yet: inputs come with the devices.
    if (auto* t = getChannelTrack (channel))
        if (onRecEnablePressed)
            onRecEnablePressed (*t, inputMonitor);
}

// The index counts aux sends only, in plug-in order: in the chain EQ, send, reverb, send, index 1
// is the last plug-in. An index past the last send, or a negative one, gives null.
AuxSendPlugin* ExternalControllerManager::findSend (AudioTrack& t, int sendIndex)
{
    int n = 0;

    for (auto* p : t.pluginList.getPlugins())
        if (auto* send = dynamic_cast<AuxSendPlugin*> (p))
            if (n++ == sendIndex)
                return send;

    return nullptr;
}

void ExternalControllerManager::userMovedAux (int channel, int sendIndex, float delta)
{
    // Casting null gives null, so a missing channel and a folder track both end at the same check
    // below.
    auto* t = dynamic_cast<AudioTrack*> (getChannelTrack (channel));
    auto* send = t != nullptr ? findSend (*t, sendIndex) : nullptr;

    if (send == nullptr)
        return;

    // Aux moves are always relative. Unlike the fader hook, this one receives the finished
    // position, already limited to 0 to 1.
    const float position = juce::jlimit (0.0f, 1.0f, send->gainParam->getCurrentValue() + delta);

    if (! (onAuxMoved && onAuxMoved (*t, *send, position)))
        send->gainParam->setParameter (position, juce::sendNotification);
}

void ExternalControllerManager::userPressedAux (int channel, int sendIndex)
{
    auto* t = dynamic_cast<AudioTrack*> (getChannelTrack (channel));
    auto* send = t != nullptr ? findSend (*t, sendIndex) : nullptr;

    // The send is checked before the hook runs, as the hook takes both track and send by
    // reference.
    if (send != nullptr && ! (onAuxPressed && onAuxPressed (*t, *send)))
        send->setMute (! send->isMute());
}

void ExternalControllerManager::userSelectedChannel (int channel)
{
    auto* t = getChannelTrack (channel);

    // No strip is lit here; lights are drawn from the selection manager's state in refreshStrip.
    if (t != nullptr && selectionManager != nullptr)
        selectionManager->selectOnly (t);
}

//==============================================================================
void ExternalControllerManager::loadSettings()
{
    auto xml = tracktion::engine::safeParseXml (engine.getPropertyStorage().getCustomProperty (controller_manager_detail::settingsKey).toString());

    // Absent or unreadable settings leave the controllers as they were made.
    if (xml == nullptr)
        return;

    // Restores the flag on leaving the method by whichever path.
    const juce::ScopedValueSetter<bool> loading (loadingSettings, true);

    for (auto* e : xml->getChildIterator())
    {
        if (auto* c = findController (e->getStringAttribute ("name")))
        {
            // The ports are set before the switch, so that a surface being enabled already has its
            // devices when it is initialised.
            c->setMidiInputDevice (0, e->getStringAttribute ("midiIn"));
            c->setBackChannelDevice (0, e->getStringAttribute ("midiOut"));
            c->setEnabled (e->getBoolAttribute ("enabled"));
        }
    }
}

// Reads the stored settings afresh instead of asking the live controller. The input name comes
// first, the output second, and both are empty if the controller has no entry.
std::pair<juce::String, juce::String> ExternalControllerManager::storedDevicesOf (const juce::String& controllerName) const
{
    auto xml = tracktion::engine::safeParseXml (engine.getPropertyStorage().getCustomProperty (controller_manager_detail::settingsKey).toString());

    if (xml != nullptr)
        for (auto* e : xml->getChildIterator())
            if (e->getStringAttribute ("name") == controllerName)
                return { e->getStringAttribute ("midiIn"), e->getStringAttribute ("midiOut") };

    return {};
}

// Writes all current controllers and replaces the stored value as a whole. The attribute names
// must match those read in loadSettings and storedDevicesOf.
void ExternalControllerManager::saveSettings()
{
    juce::XmlElement xml ("CONTROLLERS");

    for (auto& c : controllers)
    {
        auto* e = xml.createNewChildElement ("CONTROLLER");
        e->setAttribute ("name", c->getName());
        e->setAttribute ("enabled", c->isEnabled());
        e->setAttribute ("midiIn", c->getMidiInputDevice (0));
        e->setAttribute ("midiOut", c->getBackChannelDevice (0));
    }

    engine.getPropertyStorage().setCustomProperty (controller_manager_detail::settingsKey,
                                                   tracktion::engine::xml::toString (xml, juce::XmlElement::TextFormat().singleLine()));
}

//==============================================================================
void ExternalControllerManager::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)   { triggerAsyncUpdate(); }
// Triggers that arrive before the callback has run merge into one, so a burst of edits costs a
// single full refresh.
void ExternalControllerManager::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)               { triggerAsyncUpdate(); }
void ExternalControllerManager::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)        { triggerAsyncUpdate(); }
void ExternalControllerManager::valueTreeChildOrderChanged (juce::ValueTree&, int, int)                { triggerAsyncUpdate(); }

void ExternalControllerManager::handleAsyncUpdate()
{
    // Track names, levels, mutes and solos changed in the edit: show them again.
    refreshAllControllers();
}

} // namespace tracktion::engine
