/*
 * Applies parameter objects to arpeggiators, hands them the song's tempo and looks up MIDI
 * outputs. The functions hold no state of their own and work directly on the plug-in, edit or
 * engine passed in. The tempo is read at the transport position of the moment, so the hand-over
 * has to be repeated as the song moves.
 */
#include "DawArp.h"

#include "daw/instruments/ArpPlugin.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/playback/TransportControl.h"

namespace dawsession
{
namespace te = tracktion::engine;

juce::StringArray applyArpParams (te::ArpPlugin& arp, const juce::var& params)
{
    // An empty list comes back both when everything was applied and when the object was refused,
    // so a caller that must tell them apart asks paramsProblem itself.
    juce::StringArray notApplied;

    if (te::ArpPlugin::paramsProblem (params).isNotEmpty())
        return notApplied;

    if (auto* object = params.getDynamicObject())
        for (auto& p : object->getProperties())
        {
            auto name = p.name.toString();
            if (name == "track" || name == "on" || name == "same_gesture")
                continue;

            if (! arp.setParamByName (name, p.value))
                notApplied.add (name);
        }

    return notApplied;
}

void handTempoToArps (te::Edit& edit)
{
    handTempoToArps (edit, edit.getAllPlugins());
}

void handTempoToArps (te::Edit& edit, const te::Plugin::Array& editPlugins)
{
    auto position = edit.getTransport().getPosition();
    auto bpm = edit.tempoSequence.getBpmAt (position);
    // The numerator alone gives the bar length, so 6/8 is handed over as 6.
    auto numerator = edit.tempoSequence.getTimeSigAt (position).getNumerator();

    for (auto* p : editPlugins)
        if (auto* arp = dynamic_cast<te::ArpPlugin*> (p))
            arp->setSongTempo (juce::jmax (bpm, 1.0), (double) juce::jmax (numerator, 1));
}

te::MidiOutputDevice* midiOutputNamed (te::Engine& engine, const juce::String& name)
{
    auto wanted = name.trim();
    auto& devices = engine.getDeviceManager();

    for (int i = 0; i < devices.getNumMidiOutDevices(); ++i)
        if (auto* out = devices.getMidiOutDevice (i))
            if (out->getName().equalsIgnoreCase (wanted) || out->getDeviceID().equalsIgnoreCase (wanted))
                return out;

    return nullptr;
}
}
