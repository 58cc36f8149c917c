// What a pick in a channel strip's input rows runs: the track's audio input, its MIDI input and
// the MIDI channels its inputs listen on.
#include "daw/core/StripInputs.h"
#include "daw/core/ChannelOps.h"
#include "daw/core/Session.h"
#include "daw/core/StripReads.h"
#include "daw/core/VarObjects.h"

#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"

namespace strip_inputs_detail
{
    constexpr int midiChannels = 16;
}

namespace dawcore::stripinputs
{
juce::String inputsRefusal (Session& session)
{
    // Inputs opened before a take began stay open: the take is asked about first.
    if (! channelops::takeInProgress (session) && channelops::ensureInputs (session))
        return {};

    // Reached with a take in progress or with inputs that did not open. During a take ensureInputs
    // is not called at all, so nothing is opened under it.
    return channelops::noInputsWhy (session);
}

Pick audioChannel (Session& session, const juce::String& track, const juce::String& input)
{
    // Clearing the input needs no device, so an empty name skips the check and cannot be refused
    // here.
    if (input.isNotEmpty())
        if (auto refusal = inputsRefusal (session); refusal.isNotEmpty())
            return { {}, refusal };

    return { { { "track.set_input", objectOf ({ { "track", track }, { "input", input } }), false } }, {} };
}

Pick audioSource (Session& session, const juce::String& track, const juce::String& pick)
{
    // Handled before the refusal below, so that an input can be taken away even when none can be
    // opened.
    if (pick == "No Input")
        return audioChannel (session, track, {});

    // Any pick other than "No Input" counts as "Ext. In" from here on; its text is not compared.
    if (auto refusal = inputsRefusal (session); refusal.isNotEmpty())
        return { {}, refusal };

    // Without an edit the lane stays null, and the pick comes back with neither commands nor a
    // refusal.
    auto* edit = session.edit();
    auto* lane = edit != nullptr ? session.tracks().trackByExactName (track) : nullptr;

    // A track that listens to an input keeps it.
    if (lane == nullptr || dawsession::trackInputName (*edit, *lane).isNotEmpty())
        return {};

    // Read only after inputsRefusal has had the inputs opened. The first name in device order is
    // taken, and audioChannel builds the command.
    if (const auto enabled = stripreads::enabledAudioInputs (session); ! enabled.isEmpty())
        return audioChannel (session, track, enabled[0]);

    return { {}, "No enabled audio input - use Configure..." };
}

Pick midiSource (const juce::String& track, const juce::String& pick)
{
    // The two row labels become the command's words "all" and "none"; any other pick is passed on
    // as the input's name.
    const auto input = pick == "All Ins" ? juce::String ("all") : pick == "No Input" ? juce::String ("none") : pick;
    return { { { "track.set_midi_input", objectOf ({ { "track", track }, { "input", input } }), true } }, {} };
}

Pick midiChannel (Session& session, const juce::String& track, const juce::String& pick)
{
    using namespace strip_inputs_detail;
    auto* edit = session.edit();
    auto* lane = edit != nullptr ? session.tracks().trackByExactName (track) : nullptr;

    if (lane == nullptr)
        return {};

    // The channels are set on the inputs, not on the track, so a track without a MIDI input has
    // nothing to set them on.
    const auto names = dawsession::trackMidiInputNames (*edit, *lane);

    if (names.isEmpty())
        return { {}, "Pick a MIDI input first" };

    // Channels count from 1. "Ch. 10" is cut after its last space and gives the list [10]; "All
    // Channels" gives 1 to 16.
    juce::Array<juce::var> channels;

    if (pick == "All Channels")
        for (int ch = 1; ch <= midiChannels; ++ch)
            channels.add (ch);
    else
        channels.add (pick.fromLastOccurrenceOf (" ", false, false).getIntValue());

    Pick made;

    // One command for each input, all with the same channel list: a track with two inputs and "Ch.
    // 3" gives two commands, each with [3].
    for (const auto& name : names)
        made.commands.push_back ({ "midi_input.set", objectOf ({ { "device", name }, { "channels", juce::var (channels) } }), true });

    return made;
}
}
