// The sample-pack commands that act on the disk at once, on a session: making a pack,
// listing the packs, reading one against its folder, taking a sound or an instrument out of
// one, finishing one (its archive written by the host when it can, else here), and putting a
// pack's drum kit or instrument on a new track. The packs live outside the project: only the
// two that make a track open an undo step. The host adds the packs' folder to what it shows
// once, and owes the brain a fresh snapshot after each.
#include "daw/commands/core/InstrumentArgs.h"
#include "daw/commands/core/PackArgs.h"
#include "daw/content/SamplePackFinish.h"
#include "daw/content/SamplePackKits.h"
#include "daw/content/SamplePacks.h"
#include "daw/core/Session.h"
#include "daw/core/SoundJobs.h"
#include "daw/core/TrackSelection.h"
#include "daw/core/TrackStructure.h"

#include "engine/model/AudioTrack.h"

#include <cmath>

namespace pack_session_commands_detail
{
    using Call = dawcmd::Call;
    using instrumentargs::setKey;
    using packargs::namedPack;
    using packargs::namesSomething;

    /** The most packs a listing shows, and the most folders it names that are no pack. */
    constexpr int mostListed = 200, mostNotPacks = 20;

    // pack.create: checks its arguments before anything is written, so a refused call leaves the
    // disk as it was. The reply carries what later pack calls need: the name to pass as "pack",
    // and the list of sound kinds.
    juce::var packCreate (Call& call)
    {
        if (! namesSomething (call, "name"))
            return Call::fail (call.agentTurn ? "pack.create: name: the pack's name"
                                              : "ask the engineer for a sample pack - it designs, renders and names the sounds");

        // A description of the wrong type is refused here rather than read as text; leaving it out
        // is allowed.
        if (call.hasArg ("description") && ! call.args["description"].isString())
            return Call::fail ("pack.create: description is a line of text");

        juce::File folder;

        // An empty string means success, and folder is filled in by the same call. From here on
        // the pack goes by the folder's name, not by the text that was asked for, so the two need
        // not be equal.
        if (auto error = samplepacks::create (call.args["name"].toString(), call.strArg ("description"), &folder); error.isNotEmpty())
            return Call::fail ("pack.create: " + error);

        const bool placeAdded = call.host.showPacksPlace();
        call.host.snapshotOwed (true);

        if (! call.agentTurn)
            call.host.statusNow ("made the sample pack \"" + folder.getFileName() + "\"");

        auto reply = Call::ok();
        setKey (reply, "pack", folder.getFileName());
        setKey (reply, "folder", folder.getFullPathName());
        setKey (reply, "kinds", samplepacks::kindList());

        // Present only when this call added the place to the browser, so its absence means nothing
        // changed there.
        if (placeAdded)
            setKey (reply, "browser_place_added", true);

        return reply;
    }

    // pack.list: the packs whose name or description holds every word of the query, with the
    // folders that are no pack named apart. Without a query each pack matches.
    juce::var packList (Call& call)
    {
        if (call.hasArg ("query") && ! call.args["query"].isString())
            return Call::fail ("pack.list: query is text");

        // Refreshed before cached() is read below, so that the listing reflects the folder now and
        // not as an earlier call found it.
        samplepacks::refresh();
        juce::StringArray words;
        words.addTokens (call.strArg ("query").toLowerCase(), " ", {});
        words.removeEmptyStrings();

        const auto& listing = samplepacks::cached();
        juce::Array<juce::var> rows;
        int total = 0;

        for (const auto& pack : listing.packs)
        {
            const auto text = (pack.name + " " + pack.description).toLowerCase();
            // Words match in any order, in either text, and inside longer words: "dark kick" finds
            // a pack named "Kicks" described as "short and dark". With no words the loop leaves
            // this true.
            bool matches = true;

            for (const auto& word : words)
                matches = matches && text.contains (word);

            if (! matches)
                continue;

            // The count goes on past the cap, so the caller can tell a cut list: 250 matches give
            // 200 rows and a total of 250.
            if (++total <= mostListed)
                rows.add (samplepacks::infoVar (pack));
        }

        auto reply = Call::ok();
        setKey (reply, "packs", rows);
        setKey (reply, "total", total);
        setKey (reply, "folder", samplepacks::userRoot().getFullPathName());

        if (! listing.notPacks.isEmpty())
        {
            juce::Array<juce::var> names;

            // Only the first names up to the cap are given, and unlike the packs they carry no
            // total.
            for (int i = 0; i < juce::jmin (listing.notPacks.size(), mostNotPacks); ++i)
                names.add (listing.notPacks[i]);

            setKey (reply, "not_packs", names);
        }

        call.host.snapshotOwed (true);
        return reply;
    }

    // pack.read: changes nothing, so unlike its neighbours it owes no snapshot. The folder goes
    // along with the manifest so that the answer can set one against the other.
    juce::var packRead (Call& call)
    {
        juce::File folder;
        juce::var refusal;

        if (! namedPack (call, folder, refusal))
            return refusal;

        juce::String error;
        const auto manifest = samplepacks::readManifest (folder, error);

        // A void manifest is the sign of failure here; error then holds the reason for the reply.
        if (manifest.isVoid())
            return Call::fail (call.key + ": " + error);

        return samplepacks::readVar (folder, manifest);
    }

    // pack.remove: takes one sound or one instrument out of a pack. The reply is filled in by
    // samplepacks::remove itself.
    juce::var packRemove (Call& call)
    {
        juce::File folder;
        juce::var refusal;

        if (! namedPack (call, folder, refusal))
            return refusal;

        const bool sound = namesSomething (call, "sound"), instrument = namesSomething (call, "instrument");

        // Equal flags cover both bad cases, two given and none given. A blank or non-text argument
        // counts as not given, so a sound of "  " beside the instrument "Bass" takes out the
        // instrument.
        if (sound == instrument)
            return Call::fail ("pack.remove: give ONE of sound (a sound's name) and instrument (an instrument's name) - pack.read "
                               "lists both");

        juce::var reply;

        // The argument that was not given goes in as an empty string, which tells remove which of
        // the two is meant.
        if (auto error = samplepacks::remove (folder, sound ? call.args["sound"].toString() : juce::String(),
                                              instrument ? call.args["instrument"].toString() : juce::String(), reply);
            error.isNotEmpty())
            return Call::fail (call.key + ": " + error);

        call.host.snapshotOwed (true);
        return reply;
    }

    /** pack.finish: the pack checked against its manifest, stamped, documented and, when
        asked, zipped beside its folder. */
    juce::var packFinish (Call& call)
    {
        juce::File folder;
        juce::var refusal;

        if (! namedPack (call, folder, refusal))
            return refusal;

        if (call.hasArg ("zip") && ! call.args["zip"].isBool())
            return Call::fail ("pack.finish: zip is true or false");

        juce::var reply;
        // Set by the call below when an archive is still to be written; the rest of the finishing
        // is done by then.
        bool archiveOwed = false;

        if (auto error = samplepacks::finishPackBeforeArchive (folder, call.boolArg ("zip", false), reply, archiveOwed); error.isNotEmpty())
            return Call::fail (call.key + ": " + error);

        // Owed before the archive is dealt with, because the pack has already been finished and
        // every way out below must report that.
        call.host.snapshotOwed (true);

        if (! archiveOwed)
            return reply;

        // The archive reads and compresses every file of the pack: a host that writes it off
        // the message thread answers under a ticket, as a render does.
        if (const int ticket = call.host.archivePack (folder, reply); ticket > 0)
        {
            // This ok says only that the archive has been started. The ticket stands for the final
            // answer, so the finishing reply is handed to the host and not returned here.
            auto deferred = Call::ok();
            setKey (deferred, "deferred", "sound");
            setKey (deferred, "archiving", true);
            setKey (deferred, "ticket", ticket);
            return deferred;
        }

        // A ticket of zero or less means the host did not take the job: the archive is written
        // here, and the call does not return until it is done.
        return dawcore::soundjobs::archiveAnswer (call.key, folder, reply, samplepacks::writePackArchive (folder, {}));
    }

    /** pack.build_kit and pack.build_instrument: plans from the pack's manifest, then adds
        the new track in one undo step, shows it and selects it outside the assistant's turn. */
    juce::var packBuild (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        // Checked here and not through namedPack because the words for a person differ: these
        // speak of putting a pack on a track.
        if (! namesSomething (call, "pack"))
            return Call::fail (call.agentTurn ? call.key + ": pack: the pack's name"
                                              : "ask the engineer to put a sample pack on a track - or drag its files from the browser");

        if (call.hasArg ("name") && ! call.args["name"].isString())
            return Call::fail (call.key + ": name is the new track's name (text)");

        juce::String error;
        const auto folder = samplepacks::find (call.args["pack"].toString(), error);

        if (error.isNotEmpty())
            return Call::fail (call.key + ": " + error);

        const auto manifest = samplepacks::readManifest (folder, error);

        if (manifest.isVoid())
            return Call::fail (call.key + ": " + error);

        // Both commands share this method, and the key alone picks the branch: any key but this
        // one is built as an instrument.
        const bool kit = call.key == "pack.build_kit";
        auto reply = juce::var (new juce::DynamicObject());
        // Trimmed, so a blank name counts as none: a kit is then called after the folder plus "
        // Kit", an instrument's track after the instrument.
        auto trackName = call.strArg ("name").trim();
        tracktion::engine::AudioTrack* track = nullptr;

        if (kit)
        {
            juce::StringArray names;

            if (call.hasArg ("sounds"))
            {
                const auto* list = call.args["sounds"].getArray();

                // An empty list is refused because empty names mean "every drum one-shot" to the
                // plan below; letting it through would turn "no sounds" into all of them.
                if (list == nullptr || list->isEmpty())
                    return Call::fail (call.key + ": sounds is a list of the pack's one-shots, by name (leave it out for every "
                                                  "drum one-shot)");

                for (const auto& name : *list)
                {
                    if (! name.isString())
                        return Call::fail (call.key + ": sounds is a list of names");

                    names.add (name.toString());
                }
            }

            std::vector<samplepacks::KitPad> pads;
            juce::StringArray leftOut;

            // Planned before the step is opened, so a refused plan leaves no empty step in the
            // undo history.
            if (auto refusal = samplepacks::planKit (folder, manifest, names, pads, leftOut); refusal.isNotEmpty())
                return Call::fail (call.key + ": " + refusal);

            call.beginStep ("drum kit from sample pack");
            track = samplepacks::buildKit (*edit, trackName.isNotEmpty() ? trackName : folder.getFileName() + " Kit", pads, error);

            if (track == nullptr)
                return Call::fail (call.key + ": " + error);

            juce::Array<juce::var> rows;

            for (const auto& pad : pads)
            {
                auto row = juce::var (new juce::DynamicObject());
                setKey (row, "note", pad.note);
                setKey (row, "sound", pad.soundName);
                setKey (row, "kind", pad.kind);
                // Rounded to a tenth: -3.27 becomes -32.7, then -33, then -3.3. A gain of -0.04
                // rounds to negative zero, which adding 0.0 turns into plain zero.
                setKey (row, "gain_db", std::round (pad.gainDb * 10.0) / 10.0 + 0.0); // never "-0.0"
                rows.add (row);
            }

            setKey (reply, "pads", rows);

            // Given only when the plan passed some sounds over, so that the caller learns the kit
            // is not complete.
            if (! leftOut.isEmpty())
                setKey (reply, "left_out", juce::Array<juce::var> (leftOut.begin(), leftOut.size()));
        }
        else
        {
            if (! namesSomething (call, "instrument"))
                return Call::fail (call.key + ": instrument: the instrument's name (pack.read lists them)");

            // Trimmed once here, since the same text both looks up the instrument and may name the
            // track.
            const auto instrument = call.args["instrument"].toString().trim();
            std::vector<samplepacks::InstrumentZone> zones;

            if (auto refusal = samplepacks::planInstrument (folder, manifest, instrument, zones); refusal.isNotEmpty())
                return Call::fail (call.key + ": " + refusal);

            call.beginStep ("instrument from sample pack");
            track = samplepacks::buildInstrument (*edit, trackName.isNotEmpty() ? trackName : instrument, zones, error);

            if (track == nullptr)
                return Call::fail (call.key + ": " + error);

            setKey (reply, "zones", (int) zones.size());
            // The lowest and highest roots are taken from the ends of the list, which relies on
            // the plan giving at least one zone, ordered by rising root note.
            setKey (reply, "lo_root_note", zones.front().rootNote);
            setKey (reply, "hi_root_note", zones.back().rootNote);
        }

        // Read back from the track, so that showing, selecting and reporting use the name it
        // really has, whatever was asked for.
        trackName = track->getName();
        // Taken in, the views rebuilt at once, and the new track shown.
        dawcore::trackstructure::takeInMadeTrack (call.session, call.host, *track);
        call.host.tracksChanged();
        call.host.trackShown (trackName, false);
        call.host.snapshotOwed (true);

        if (! call.agentTurn)
        {
            dawcore::selectTrack (call.session, trackName);
            call.host.statusNow ("added \"" + trackName + "\" from the sample pack " + folder.getFileName());
        }

        // Set last, since reply began as a bare object rather than Call::ok(); each failure above
        // returns its own answer instead.
        setKey (reply, "ok", true);
        setKey (reply, "track", trackName);
        setKey (reply, "pack", folder.getFileName());
        return reply;
    }
}

namespace dawcmd
{
// Ties each case number to its handler. The last two share packBuild, which tells them apart by
// call.key, so a new build command needs its own test there as well as a row here.
void registerPackSessionCases (SessionCaseTable& table)
{
    table[11085] = pack_session_commands_detail::packCreate;
    table[11088] = pack_session_commands_detail::packList;
    table[11089] = pack_session_commands_detail::packRead;
    table[11090] = pack_session_commands_detail::packRemove;
    table[11091] = pack_session_commands_detail::packFinish;
    table[11092] = pack_session_commands_detail::packBuild;
    table[11093] = pack_session_commands_detail::packBuild;
}
}
