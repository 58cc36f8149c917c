// The edit's routing described for the brain, and compared with the brain's answers.
#include "daw/session/DawRoutingRead.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <algorithm>
#include <cmath>

namespace te = tracktion::engine;

namespace dawrouting_read_detail
{
    // A track's role lives in its name alone: "bus:" and "return:" in front mark the two special
    // kinds, and the code below tells them apart by nothing else.
    const juce::String busPrefix = "bus:", returnPrefix = "return:";

    // Cuts at the first colon only, so "bus:a:b" gives "a:b"; a name without a colon gives an
    // empty id.
    juce::String idOf (const juce::String& name)   { return name.fromFirstOccurrenceOf (":", false, false); }

    int auxBusOf (te::AudioTrack& track)
    {
        // The number returns are sorted by. A return track without an aux return gets the largest
        // int and so sorts last; several such tracks keep their track order, because the sort is
        // stable.
        auto* aux = track.pluginList.findFirstPluginOfType<te::AuxReturnPlugin>();
        return aux != nullptr ? aux->getBusNumber() : std::numeric_limits<int>::max();
    }

    /** Where the track plays, as the routing description writes it. */
    juce::String outputOf (te::AudioTrack& track)
    {
        // These two stored targets win over the engine's own output. Any other stored text is
        // ignored and the destination track decides, with "master" left for a track that plays
        // into no other track.
        const auto stored = track.state[storedids::outputTarget].toString();

        if (stored == "sends_only" || stored.startsWith ("device:"))
            return stored;

        if (auto* into = track.getOutput().getDestinationTrack())
            return into->getName().startsWith (busPrefix) ? into->getName() : "track:" + into->getName();

        return "master";
    }

    // One property per return the track sends to, its name the return's id and its value the level
    // in dB; a track without sends gives an empty object, not void.
    juce::var sendsVar (const std::map<int, juce::String>& byBus, te::AudioTrack& track)
    {
        auto* sends = new juce::DynamicObject();

        for (auto& [id, db] : dawsession::trackSendsDb (byBus, track))
            sends->setProperty (id, db);

        return juce::var (sends);
    }

    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        // The var made at the end takes a reference to the object and so owns it; no delete is
        // needed.
        auto* o = new juce::DynamicObject();

        for (auto& [key, value] : fields)
            o->setProperty (key, value);

        return juce::var (o);
    }

    // Reads one field from each entry of a list. Anything but an array gives no ids, an entry
    // without the key reads as empty text and is dropped at the end, and a repeated id keeps its
    // first place.
    juce::StringArray idsIn (const juce::var& list, const char* key)
    {
        juce::StringArray ids;

        if (auto* entries = list.getArray())
            for (auto& entry : *entries)
                ids.addIfNotAlreadyThere (entry.getProperty (key, {}).toString());

        ids.removeEmptyStrings();
        return ids;
    }

    juce::StringArray texts (const juce::var& list)
    {
        juce::StringArray out;

        if (auto* items = list.getArray())
            for (auto& item : *items)
                out.add (item.toString());

        return out;
    }
}

//==============================================================================
juce::var dawsession::editRouting (te::Edit& edit, int undoCount, int maxReturns)
{
    using namespace dawrouting_read_detail;
    // Maps aux bus numbers to return ids. Built once, then used for every track's sends.
    const auto byBus = returnIdsByBus (edit);
    std::vector<te::AudioTrack*> returnTracks;
    juce::Array<juce::var> tracks, buses, returns;
    std::map<juce::String, juce::Array<juce::var>> members;

    for (auto* track : te::getAudioTracks (edit))
    {
        const auto name = track->getName();

        if (name.isEmpty() || isSinkTrack (track))
            continue;

        const auto output = outputOf (*track);
        tracks.add (object ({ { "name", name }, { "output", output }, { "sends", sendsVar (byBus, *track) } }));

        // Only plain tracks count as members; a bus playing into another bus shows in that bus's
        // "output" instead. Members are collected over the whole track list before any bus is
        // described, since a bus may stand ahead of its members.
        if (output.startsWith (busPrefix) && ! name.startsWith (busPrefix) && ! name.startsWith (returnPrefix))
            members[idOf (output)].add (name);

        if (name.startsWith (returnPrefix))
            returnTracks.push_back (track);
    }

    // Returns in the order of their buses: the order the brain's plan numbers them in.
    std::stable_sort (returnTracks.begin(), returnTracks.end(), [] (auto* a, auto* b) { return auxBusOf (*a) < auxBusOf (*b); });

    for (auto* track : returnTracks)
        returns.add (object ({ { "id", idOf (track->getName()) }, { "kind", returnKindOf (*track) },
                               { "pre_fader", returnPreFaderOf (*track) } }));

    for (auto* track : te::getAudioTracks (edit))
    {
        if (! track->getName().startsWith (busPrefix))
            continue;

        // A bus nobody plays into gets an empty member list here, as the map makes the missing
        // entry. A transparent colour means none was set and is written as empty text.
        const auto id = idOf (track->getName());
        buses.add (object ({ { "id", id }, { "members", members[id] }, { "output", busOutputOf (edit, id) },
                             { "colour", track->getColour().isTransparent() ? juce::String() : track->getColour().toString() } }));
    }

    return object ({ { "returns", returns }, { "tracks", tracks }, { "buses", buses }, { "undo_count", undoCount },
                     { "max_returns", maxReturns } });
}

juce::StringArray dawsession::describedReturnIds (const juce::var& routing)
{
    using namespace dawrouting_read_detail;

    // An answer nests its returns under "send_returns", a description has them at the top. The
    // test is for the property itself, so an answer whose "send_returns" holds no list gives no
    // ids.
    if (routing.hasProperty ("send_returns"))
        return idsIn (routing["send_returns"]["returns"], "id");

    return idsIn (routing["returns"], "id");
}

juce::StringArray dawsession::describedBusIds (const juce::var& routing)
{
    using namespace dawrouting_read_detail;
    juce::StringArray ids;

    // The type of "buses" tells the two shapes apart: an object keyed by bus id in an answer, an
    // array of entries in a description.
    if (auto* buses = routing["buses"].getDynamicObject())        // an answer: bus id -> members
    {
        for (auto& bus : buses->getProperties())
            ids.add (bus.name.toString());

        return ids;
    }

    return idsIn (routing["buses"], "id");
}

// For example, when the request held returns "a" and "b" and the answer lists only "a", the result
// is "return:b", unless "remove_return" names "b" or a rename turned "b" into a return the answer
// holds.
juce::StringArray dawsession::routingLeftOut (const juce::var& sent, const juce::var& answer)
{
    using namespace dawrouting_read_detail;
    juce::StringArray leftOut;
    const auto rename = answer["rename"];

    auto check = [&] (const juce::String& kind, const juce::StringArray& held, bool answered, const juce::StringArray& kept,
                      const juce::StringArray& removed)
    {
        // An answer silent about a kind has left nothing out of it; without this test every held
        // id of that kind would be reported.
        if (! answered)
            return;

        for (auto& id : held)
        {
            // A rename excuses the old id only when the new one is in the answer. If the new id is
            // absent too, the old one goes on to the ordinary test below.
            if (rename["kind"].toString() == kind && rename["from"].toString() == id && kept.contains (rename["to"].toString()))
                continue;

            if (! kept.contains (id) && ! removed.contains (id))
                leftOut.add (kind + ":" + id);
        }
    };

    check ("return", describedReturnIds (sent), answer["send_returns"]["returns"].isArray(), describedReturnIds (answer),
           texts (answer["remove_return"]));
    check ("bus", describedBusIds (sent), answer["buses"].getDynamicObject() != nullptr, describedBusIds (answer),
           texts (answer["remove_bus"]));
    return leftOut;
}

//==============================================================================
juce::StringArray dawsession::editBusIds (te::Edit& edit)
{
    juce::StringArray ids;

    for (auto* track : te::getAudioTracks (edit))
        if (track->getName().startsWith ("bus:"))
            ids.add (dawrouting_read_detail::idOf (track->getName()));

    return ids;
}

juce::String dawsession::busOutputOf (te::Edit& edit, const juce::String& busId)
{
    // An unknown bus, the master and a destination that is not a bus all end in the same empty
    // answer.
    for (auto* track : te::getAudioTracks (edit))
        if (track->getName() == "bus:" + busId)
            if (auto* into = track->getOutput().getDestinationTrack(); into != nullptr && into->getName().startsWith ("bus:"))
                return dawrouting_read_detail::idOf (into->getName());

    return {};
}

juce::String dawsession::busOfTrack (te::Edit& edit, const juce::String& trackName)
{
    for (auto* track : te::getAudioTracks (edit))
        if (track->getName() == trackName)
            if (auto* into = track->getOutput().getDestinationTrack(); into != nullptr && into->getName().startsWith ("bus:"))
                return dawrouting_read_detail::idOf (into->getName());

    return {};
}

juce::String dawsession::returnKindOf (const te::AudioTrack& track)
{
    // A return with no recorded kind counts as "blank".
    const auto kind = track.state[storedids::returnKind].toString();
    return kind.isNotEmpty() ? kind : juce::String ("blank");
}

juce::var dawsession::sendsIntoReturnPreFader (te::AudioTrack& returnTrack)
{
    auto* aux = returnTrack.pluginList.findFirstPluginOfType<te::AuxReturnPlugin>();

    if (aux == nullptr)
        return {};

    int sends = 0, pre = 0;

    for (auto* track : te::getAudioTracks (returnTrack.edit))
    {
        auto* volume = track->getVolumePlugin();
        // The fader's place in the plug-in list; a send at a lower index sits before it. On a
        // track without a volume plug-in this is -1 and its sends count as after the fader.
        const int fader = volume != nullptr ? track->pluginList.indexOf (volume) : -1;

        for (int i = 0; i < track->pluginList.size(); ++i)
            if (auto* send = dynamic_cast<te::AuxSendPlugin*> (track->pluginList[i]); send != nullptr && send->getBusNumber() == aux->getBusNumber())
            {
                ++sends;
                pre += fader >= 0 && i < fader ? 1 : 0;
            }
    }

    // True needs every send before its fader: 3 of 3 gives true, 2 of 3 gives false. No sends at
    // all gives void, so callers can tell that case from false.
    return sends == 0 ? juce::var() : juce::var (pre == sends);
}

bool dawsession::returnPreFaderOf (te::AudioTrack& track)
{
    // Tests for the property, not its value, so a recorded false is kept and the sends are not
    // consulted.
    if (track.state.hasProperty (storedids::returnPreFader))
        return (bool) track.state[storedids::returnPreFader];

    return (bool) sendsIntoReturnPreFader (track);
}

//==============================================================================
juce::var dawsession::sendCoedit (const juce::String& source, const juce::String& returnId, double gainDb)
{
    using namespace dawrouting_read_detail;
    // Two decimals, as the send's level is kept; -60 dB turns the send off.
    const auto db = std::round (juce::jlimit (-60.0, 0.0, gainDb) * 100.0) / 100.0;
    // A gain of -3.456 travels as -3.46, 5 is held to 0 and -80 to -60.
    return object ({ { "change", "set_send" }, { "source", source }, { "return", returnId }, { "gain_db", db } });
}

juce::String dawsession::coeditText (const juce::var& change)
{
    return juce::JSON::toString (change, true);
}

juce::var dawsession::routingChangeOf (const juce::String& queued)
{
    // The queue mixes JSON objects and URLs, and the first character sorts them without parsing
    // each URL.
    if (! queued.startsWithChar ('{'))
        return {};

    const auto parsed = juce::JSON::parse (queued);
    // An object counts only when its "change" is text; broken JSON ends as void as well.
    return parsed["change"].isString() ? parsed : juce::var();
}
