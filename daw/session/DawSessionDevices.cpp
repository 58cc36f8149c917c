/*
 * Carries the live preferences and the engine's stored settings over to its audio and MIDI
 * devices, and answers questions that control surfaces ask about tracks, sends and selection. The
 * recording pass resolves the preferred format to the engine's name for it, then compares each
 * wave input with the preferences and writes the settings that differ. The wave inputs feeding
 * open edits then get the replace merge mode, and monitoring and retrospective length go to the
 * inputs of both kinds. Inputs found changed are collected on the way and saved together at the
 * end.
 */
#include "DawSessionDevices.h"
#include "daw/session/DawTrackKinds.h"

#include "daw/app/Prefs.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/devices/WaveInputDevice.h"
#include "engine/inputs/EditInputDevices.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/SelectionManager.h"
#include "engine/model/Track.h"

namespace te = tracktion::engine;

namespace dawsession_devices_detail
{
    static const juce::String recordingFilePattern { "%projectdir%/recordings/%track%_%take%" };
    // In milliseconds. Adjustments this close count as equal, so rounding noise in a double does
    // not mark a device as changed.
    static constexpr double adjustmentTolerance = 1.0e-9;
    static constexpr int defaultOscPort = 9000;

    /** The engine's name of the format the preference asks for; empty when the engine lacks it. */
    static juce::String chosenFormatName (te::Engine& engine, const juce::String& recordFormat)
    {
        // " FLAC " gives flac; whatever is neither aiff nor flac after trimming and lower-casing,
        // an empty preference included, falls back to wav.
        const auto wanted = recordFormat.trim().toLowerCase();
        const juce::String extension = wanted == "aiff" ? "aiff" : wanted == "flac" ? "flac" : "wav";

        if (auto* f = engine.getAudioFormatManager().findFormatForFileExtension (extension))
            return f->getFormatName();

        return {};
    }

    /** Step 2 for one input; answers whether anything changed. */
    static bool applyToWaveInput (te::WaveInputDevice& in, const juce::String& format, const dawprefs::Prefs& prefs)
    {
        bool changed = false;

        if (in.getFilenameMask() != recordingFilePattern)
        {
            in.setFilenameMask (recordingFilePattern);
            changed = true;
        }

        // An empty name means the engine has no such format; the input then keeps the one it has.
        if (format.isNotEmpty() && in.getOutputFileFormat() != format)
        {
            in.setOutputFileFormat (format);
            changed = true;
        }

        // Checked after the format, because the depths on offer depend on it. A preferred depth
        // that is not offered leaves the present one in place.
        if (in.getAvailableBitDepths().contains (prefs.recordBitDepth) && in.getBitDepth() != prefs.recordBitDepth)
        {
            in.setBitDepth (prefs.recordBitDepth);
            changed = true;
        }

        if (std::abs (in.getRecordAdjustmentMs() - prefs.recordAdjustmentMs) > adjustmentTolerance)
        {
            in.setRecordAdjustmentMs (prefs.recordAdjustmentMs);
            changed = true;
        }

        // The mode has to be compared before the call below, which answers nothing: afterwards it
        // would already match, and the change would not be reported for saving.
        if (in.getMergeMode() != te::WaveInputDevice::replaceMerge)
            changed = true;

        dawsession::takesReplaceWhatTheyCover (in);
        return changed;
    }
}

namespace dawsession
{

void keepOutputOnly (te::Engine& engine)
{
    auto& manager = engine.getDeviceManager().deviceManager;
    auto setup = manager.getAudioDeviceSetup();

    if (setup.inputDeviceName.isEmpty())
        return;

    setup.inputDeviceName = {};
    setup.inputChannels.clear();
    // Left on, this flag would make JUCE open its default input channels and ignore the cleared
    // mask.
    setup.useDefaultInputChannels = false;
    manager.setAudioDeviceSetup (setup, false);
}

int enableMidiInputs (te::Engine& engine)
{
    const auto& off = dawprefs::live().midiInputsOff;
    auto& dm = engine.getDeviceManager();
    int on = 0;

    for (int i = 0; i < dm.getNumMidiInDevices(); ++i)
    {
        auto* in = dm.getMidiInDevice (i);

        // An input on the list is passed over, not switched off: it stays as it is and is not
        // counted.
        if (in == nullptr || off.contains (in->getName()))
            continue;

        in->setEnabled (true);

        // Asked again after the call, so an input that did not come on is left out of the count.
        if (in->isEnabled())
            ++on;
    }

    return on;
}

void restoreMidiSyncMmc (te::Engine& engine)
{
    auto& dm = engine.getDeviceManager();
    auto& storage = engine.getPropertyStorage();

    for (int i = 0; i < dm.getNumMidiOutDevices(); ++i)
        if (auto* out = dm.getMidiOutDevice (i))
            if ((bool) storage.getPropertyItem (te::SettingID::midiout, "mmc_" + out->getName(), false))
                out->setSendingMMC (true);
}

std::pair<bool, int> getOscConfig (te::Engine& engine)
{
    auto& storage = engine.getPropertyStorage();
    return { (bool) storage.getPropertyItem (te::SettingID::externOscInputPort, "enabled", false),
             (int) storage.getPropertyItem (te::SettingID::externOscInputPort, "port",
                                            dawsession_devices_detail::defaultOscPort) };
}

MonitorMode preferredMonitorMode()
{
    switch (dawprefs::live().inputMonitorMode)
    {
        case 0:     return MonitorMode::off;
        case 1:     return MonitorMode::automatic;
        default:    return MonitorMode::on;
    }
}

void takesReplaceWhatTheyCover (te::WaveInputDevice& in)
{
    if (in.getMergeMode() != te::WaveInputDevice::replaceMerge)
        in.setMergeMode (te::WaveInputDevice::replaceMerge);
}

void applyRecordPrefs (te::Engine& engine)
{
    using namespace dawsession_devices_detail;
    const auto& prefs = dawprefs::live();
    auto& dm = engine.getDeviceManager();
    const auto format = chosenFormatName (engine, prefs.recordFormat);
    // The inputs to save at the end. A wave input turns up again among all inputs below, hence the
    // search before it is added a second time.
    std::vector<te::InputDevice*> changed;

    for (int i = 0; i < dm.getNumWaveInDevices(); ++i)
        if (auto* in = dm.getWaveInDevice (i); in != nullptr && applyToWaveInput (*in, format, prefs))
            changed.push_back (in);

    // The inputs that feed each audio track of every open edit.
    for (auto* edit : engine.getActiveEdits())
        for (auto* track : te::getAudioTracks (*edit))
            for (auto* instance : edit->getEditInputDevices().getDevicesForTargetTrack (*track))
                if (auto* in = dynamic_cast<te::WaveInputDevice*> (&instance->owner))
                    takesReplaceWhatTheyCover (*in);

    engine.getPropertyStorage().setProperty (te::SettingID::retrospectiveRecord, prefs.retrospectiveSeconds);
    const auto mode = preferredMonitorMode();

    for (int i = 0; i < dm.getNumInputDevices(); ++i)
    {
        if (auto* in = dm.getInputDevice (i))
        {
            // Set on every call and not counted as a change, so it alone does not cause a save.
            in->setRetrospectiveLength ((double) prefs.retrospectiveSeconds);

            if (in->getMonitorMode() != mode)
            {
                in->setMonitorMode (mode);

                if (std::find (changed.begin(), changed.end(), in) == changed.end())
                    changed.push_back (in);
            }
        }
    }

    // The inputs keep what was changed for the next start.
    for (auto* in : changed)
        in->saveProps();
}

bool isSurfaceChannel (const te::Track& track)
{
    // Folder, tempo and other tracks that are not audio tracks end here, before their kind is
    // asked.
    if (dynamic_cast<const te::AudioTrack*> (&track) == nullptr)
        return false;

    return ! isAgentTrack (&track) && ! isSinkTrack (&track);
}

juce::String returnIdOfSend (te::Edit& edit, const te::AuxSendPlugin& send)
{
    for (auto* track : te::getAudioTracks (edit))
    {
        const auto name = track->getName();

        if (! name.startsWith ("return:"))
            continue;

        // For a send on bus 3, a track "return:verb" holding an aux return on bus 3 gives "verb".
        // A return track without a match is passed over and the search goes on. Only the first
        // colon cuts, so "return:a:b" gives "a:b".
        for (auto* plugin : track->pluginList)
            if (auto* aux = dynamic_cast<te::AuxReturnPlugin*> (plugin); aux != nullptr && aux->getBusNumber() == send.getBusNumber())
                return name.fromFirstOccurrenceOf (":", false, false);
    }

    return {};
}

void selectTrackOnSurfaces (te::SelectionManager& selection, te::Track* track)
{
    if (track == nullptr)
    {
        if (selection.getNumObjectsSelected() > 0)
            selection.deselectAll();

        return;
    }

    // Both conditions are needed: with this track and a clip selected the count is 2, and the
    // selection is narrowed to the track. Leaving a matching selection alone spares its listeners
    // a needless change.
    if (selection.getFirstItemOfType<te::Track>() == track && selection.getNumObjectsSelected() == 1)
        return;

    selection.selectOnly (track);
}

} // namespace dawsession
