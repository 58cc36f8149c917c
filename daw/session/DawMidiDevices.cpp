// The engine-wide MIDI device settings: a MIDI input's filters and recording choices, a
// track's MIDI output, MIDI clock, timecode and MMC sending, control surfaces and the OSC
// remote's stored settings. They change the engine's devices and storage, never the edit.
#include "daw/session/DawSessionDevices.h"

#include "daw/app/Prefs.h"
#include "daw/session/DawArp.h"
#include "daw/snapshot/SessionDeviceLists.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/PropertyStorage.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/surfaces/ExternalController.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/playback/TransportControl.h"
#include "engine/io/CheckedNumbers.h"

#include <cmath>

namespace te = tracktion::engine;

namespace dawmididevices_detail
{
    constexpr int midiChannels = 16;

    // The preferences keep the names of inputs that are switched off, so enabling removes the name
    // and disabling adds it.
    juce::Result applyEnabled (te::MidiInputDevice& device, bool enabled)
    {
        auto& prefs = dawprefs::live();
        // A copy taken before the change, because prefs refers to the live preferences; comparing
        // the two avoids writing the file when nothing changed.
        const auto before = prefs.midiInputsOff;

        if (enabled)
            prefs.midiInputsOff.removeString (device.getName());
        else
            prefs.midiInputsOff.addIfNotAlreadyThere (device.getName());

        if (prefs.midiInputsOff != before)
            dawprefs::save (dawprefs::defaultPrefsFile(), prefs);

        // Called even when the preferences already agreed, so the device follows the request in
        // either case.
        device.setEnabled (enabled);
        return juce::Result::ok();
    }

    // The full set of channels is worked out before the device is touched, so a refused value
    // leaves its channel filter as it was.
    juce::Result applyChannels (te::MidiInputDevice& device, const juce::var& value)
    {
        std::array<bool, midiChannels> allowed {};

        if (value.toString().equalsIgnoreCase ("all") && ! value.isArray())
        {
            allowed.fill (true);
        }
        else
        {
            auto* list = value.getArray();

            if (list == nullptr)
                return juce::Result::fail ("channels: \"all\" or an array of 1..16");

            bool any = false;

            for (auto& entry : *list)
            {
                const auto n = (double) entry;

                // Entries out of range are passed over: [1, 10, 99] allows 1 and 10. Channel n is
                // kept at index n − 1.
                if (std::isfinite (n) && n >= 1 && n <= midiChannels)
                {
                    allowed[(size_t) n - 1] = true;
                    any = true;
                }
            }

            // Without this, an empty list or one like [99] would block all 16 channels.
            if (! any)
                return juce::Result::fail ("channels must list at least one of 1..16 (or \"all\")");
        }

        // Sets each of the 16 channels, so those not listed are switched off, not left as they
        // were.
        for (int channel = 1; channel <= midiChannels; ++channel)
            device.setChannelAllowed (channel, allowed[(size_t) channel - 1]);

        return juce::Result::ok();
    }

    juce::Result applyNoteRange (te::MidiInputDevice& device, const juce::var& settings)
    {
        // The device's range excludes its end, so the highest note is the end less 1. A missing
        // key keeps its current side: with 36 to 60 set, note_high 72 alone gives 36 to 72, stored
        // with end 73.
        const auto current = device.getNoteFilterRange();
        const int low = juce::jlimit (0, 127, tracktion::engine::checked::toInt (settings.getProperty ("note_low", current.getStart())));
        const int high = juce::jmax (0, tracktion::engine::checked::toInt (settings.getProperty ("note_high", current.getEnd() - 1)));

        // A reversed pair is refused, not swapped.
        if (high < low)
            return juce::Result::fail ("note_high must be >= note_low");

        // The upper limit comes after the comparison: note_high 200 is taken as 127 and stored
        // with end 128.
        device.setNoteFilterRange ({ low, juce::jmax (juce::jmin (high, 127), low) + 1 });
        return juce::Result::ok();
    }

    juce::Result applyRecordMode (te::MidiInputDevice& device, const juce::String& mode)
    {
        if (mode != "merge" && mode != "replace" && mode != "new")
            return juce::Result::fail ("record_mode is merge | replace | new");

        // The mode is held in two flags of which at most one is on; "new" clears both.
        device.setMergingRecordings (mode == "merge");
        device.setReplacingExistingClips (mode == "replace");
        return juce::Result::ok();
    }

    juce::Result applyQuantise (te::MidiInputDevice& device, const juce::String& text)
    {
        const auto choices = dawsession::midiInputQuantizeChoices();
        const int index = choices.indexOf (text, true);

        if (index < 0)
            return juce::Result::fail ("input_quantize must be one of: " + choices.joinIntoString (", "));

        // The match ignores case, and the list's own spelling is stored, not the caller's. The
        // first choice is stored as an empty type.
        device.setQuantisationType (index == 0 ? juce::String() : choices[index]);
        return juce::Result::ok();
    }
}

namespace dawsession
{
// Changes just the settings whose keys are present. They are applied in a fixed order, and the
// first refusal ends the call; what was applied before it stays on the device.
juce::Result setMidiInputSettings (te::Engine& engine, const juce::String& deviceName, const juce::var& settings)
{
    using namespace dawmididevices_detail;
    auto& dm = engine.getDeviceManager();
    te::MidiInputDevice* device = nullptr;

    for (int i = 0; i < dm.getNumMidiInDevices() && device == nullptr; ++i)
        if (auto* in = dm.getMidiInDevice (i); in != nullptr && in->getName() == deviceName)
            device = in;

    if (device == nullptr)
        return juce::Result::fail ("no MIDI input '" + deviceName + "' (read daw_edit_state.midi_inputs)");

    auto has = [&] (const char* key) { return settings.hasProperty (key); };
    auto result = juce::Result::ok();

    if (has ("enabled"))
        result = applyEnabled (*device, (bool) settings.getProperty ("enabled", true));

    if (result.wasOk() && has ("channels"))
        result = applyChannels (*device, settings.getProperty ("channels", {}));

    if (result.wasOk() && has ("force_channel"))
    {
        const int channel = tracktion::engine::checked::toInt (settings.getProperty ("force_channel", 0));

        // A channel out of range is refused here, whereas the millisecond settings below are
        // limited to their range.
        if (channel < 0 || channel > midiChannels)
            result = juce::Result::fail ("force_channel is 0 (keep) or 1..16");
        else
            device->setChannelToUse (channel);
    }

    // Both ends go through one call because each has to be checked against the other.
    if (result.wasOk() && (has ("note_low") || has ("note_high")))
        result = applyNoteRange (*device, settings);

    // The next three setters do not look at the result, so a refusal has to return before them.
    if (! result.wasOk())
        return result;

    if (has ("velocity_override"))
        device->setOverridingNoteVelocities ((bool) settings.getProperty ("velocity_override", false));

    if (has ("adjust_ms"))
        device->setManualAdjustmentMs (juce::jlimit (-500.0, 500.0, (double) settings.getProperty ("adjust_ms", 0.0)));

    if (has ("min_length_ms"))
        device->setMinimumLengthMs (juce::jlimit (0.0, 2000.0, (double) settings.getProperty ("min_length_ms", 0.0)));

    if (has ("record_mode"))
        result = applyRecordMode (*device, settings.getProperty ("record_mode", {}).toString());

    if (result.wasOk() && has ("input_quantize"))
        result = applyQuantise (*device, settings.getProperty ("input_quantize", {}).toString());

    if (! result.wasOk())
        return result;

    // Reached when no given setting was refused; a failed call returns before saving the device's
    // properties.
    device->saveProps();
    return juce::Result::ok();
}

// Answers an empty text when the name can be used, else a message that lists the ports. The
// special words must match those in setTrackMidiOutput, which gives no answer of its own.
juce::String midiOutputProblem (te::Engine& engine, const juce::String& name)
{
    const auto trimmed = name.trim();
    const auto word = trimmed.toLowerCase();

    if (word.isEmpty() || word == "none" || word == "internal" || word == "default" || word == "midi"
        || midiOutputNamed (engine, trimmed) != nullptr)
        return {};

    juce::StringArray ports;
    auto& dm = engine.getDeviceManager();

    for (int i = 0; i < dm.getNumMidiOutDevices(); ++i)
        if (auto* out = dm.getMidiOutDevice (i))
            ports.add (out->getName());

    return "no MIDI output called \"" + trimmed + "\" - "
         + (ports.isEmpty() ? juce::String ("this machine has no MIDI output ports (midi_outputs is empty)")
                            : "the ports are: " + ports.joinIntoString (", "))
         + ". \"default\" is the default MIDI output, \"none\" the track's own instrument";
}

// A name that matches no port leaves the output unchanged without a report, so ask
// midiOutputProblem first when the user should be told.
void setTrackMidiOutput (te::AudioTrack& track, const juce::String& name)
{
    const auto word = name.trim().toLowerCase();
    auto& output = track.getOutput();

    if (word.isEmpty() || word == "none" || word == "internal")
        output.setOutputToDefaultDevice (false);
    else if (word == "default" || word == "midi")
        output.setOutputToDefaultDevice (true);
    else if (auto* device = midiOutputNamed (track.edit.engine, name))
        output.setOutputToDeviceID (device->getDeviceID());
}

// An empty device name addresses every MIDI output, and an option without a value leaves that
// setting alone.
int setMidiSync (te::Engine& engine, const juce::String& deviceName, std::optional<bool> clock,
                 std::optional<bool> timecode, std::optional<bool> mmc)
{
    auto& dm = engine.getDeviceManager();
    bool restart = false;
    int count = 0;

    for (int i = 0; i < dm.getNumMidiOutDevices(); ++i)
    {
        auto* out = dm.getMidiOutDevice (i);

        if (out == nullptr || (deviceName.isNotEmpty() && out->getName() != deviceName))
            continue;

        // Compared before the setters run, since afterwards the old and new states would be equal.
        // MMC is left out and does not cause a restart.
        restart = restart || (clock && *clock != out->isSendingClock()) || (timecode && *timecode != out->isSendingTimecode());

        if (clock)
            out->setSendingClock (*clock);

        // Timecode is changed by a toggle, so flipping without the comparison would turn it off
        // when it was already on as asked.
        if (timecode && *timecode != out->isSendingTimecode())
            out->flipSendingTimecode();

        if (mmc)
        {
            out->setSendingMMC (*mmc);
            engine.getPropertyStorage().setPropertyItem (te::SettingID::midiout, "mmc_" + out->getName(), *mmc);
        }

        // Counts the outputs that matched, changed or not; 0 means no output has that name.
        ++count;
    }

    // Done once after the loop, however many devices changed. An edit that is recording is passed
    // over, as a restart would interrupt the take.
    if (restart)
        for (auto* edit : engine.getActiveEdits())
            if (! edit->getTransport().isRecording())
                edit->restartPlayback();

    return count;
}

// Answers false when no controller has the name; options without a value are left as they are.
bool setControlSurface (te::Engine& engine, const juce::String& controllerName, std::optional<bool> enabled,
                        std::optional<juce::String> midiIn, std::optional<juce::String> midiOut)
{
    auto* controller = engine.getExternalControllerManager().findController (controllerName);

    if (controller == nullptr)
        return false;

    // Switching a surface off also clears its MIDI input, unless the caller names an input in the
    // same call.
    if (enabled && ! *enabled && ! midiIn)
        midiIn = juce::String();

    if (midiIn)
        controller->setMidiInputDevice (0, *midiIn);

    if (midiOut)
        controller->setBackChannelDevice (0, *midiOut);

    // Comes after the ports, so a surface being switched on already has its new devices.
    if (enabled)
        controller->setEnabled (*enabled);

    return true;
}

void detachControlSurfaces (te::Engine& engine, te::Edit* edit)
{
    if (edit != nullptr)
        engine.getExternalControllerManager().detachFromEdit (edit);
}

// Writes to the property storage alone; no controller is changed here. Both values share one
// setting and are told apart by their item names.
void setOscConfig (te::Engine& engine, const OscConfig& config)
{
    auto& storage = engine.getPropertyStorage();
    storage.setPropertyItem (te::SettingID::externOscInputPort, "enabled", config.enabled);
    storage.setPropertyItem (te::SettingID::externOscInputPort, "port", config.port);
}
}
