// What an export or a measure asks for, read and checked from a command's arguments.
#include "daw/core/ExportOps.h"

#include "daw/app/Prefs.h"
#include "daw/commands/checks/AgentGuards.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/Session.h"
#include "daw/core/export/ExportRun.h"
#include "daw/export/DawLoudness.h"
#include "daw/export/ExportStems.h"

#include "engine/io/CheckedNumbers.h"
#include "engine/model/AudioTrack.h"

#include <algorithm>
#include <cmath>

namespace dawcore::exportops
{
namespace
{
    const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    bool isOneOf (int value, std::initializer_list<int> values)
    {
        return std::find (values.begin(), values.end(), value) != values.end();
    }
}

juce::String readExportRequest (const dawcmd::Call& call, ExportRequest& request)
{
    namespace checked = tracktion::engine::checked;
    // Trimmed and lowered, so " WAV" reads as "wav". The checks that follow write nothing to
    // `request`: it is filled at the end, once they have all passed.
    const auto format = call.strArg ("format").trim().toLowerCase();

    // An unknown format is quoted back cut to 16 characters, which keeps a long argument out of
    // the message.
    if (format != "wav" && format != "aiff" && format != "flac")
        return "session.export: format is wav|aiff|flac"
               + (format == "mp3" ? juce::String (" - this build has no mp3 encoder") : ", not \"" + format.substring (0, 16) + "\"");

    const auto fileText = call.strArg ("file");

    if (call.hasArg ("file"))
    {
        // With no dot in the text this is the whole text, and with a dot in a folder's name it
        // runs across the slash. `hasDot` looks at the last path component alone to catch both:
        // "/mixes/v1.2/song" gives "2/song" here but counts as having no extension, so it is
        // refused below.
        const auto extension = fileText.fromLastOccurrenceOf (".", false, false).toLowerCase();
        const bool hasDot = fileText.fromLastOccurrenceOf ("/", false, false).contains (".");
        const auto ext = hasDot ? extension : juce::String();

        // "song.aif" passes for the format "aiff"; that is the one spelling allowed beside the
        // format's own name.
        if (ext != format && ! (ext == "aif" && format == "aiff"))
            return "session.export: file ends \"." + ext + "\" and format is " + format + " - the file's name must end ." + format
                   + " (the stems are written in that format too)";
    }

    // This stays in the request when no level is asked for, with `normalise` false beside it.
    double normaliseDb = -1.0;

    if (call.hasArg ("normalize_db"))
    {
        juce::String error;

        if (! call.numArg ("normalize_db", -24.0, 0.0, normaliseDb, error))
            return "session.export: " + error;
    }

    // 32 passes here for each format; whether the format can hold it is tested further down, where
    // the message can name the format.
    if (call.hasArg ("bit_depth") && ! isOneOf (checked::toInt (call.args["bit_depth"]), { 16, 24, 32 }))
        return "session.export: bit_depth is 16, 24 or 32 (32 = float, wav only)";

    if (call.hasArg ("sample_rate") && checked::toInt (call.args["sample_rate"]) != 0
        && ! isOneOf (checked::toInt (call.args["sample_rate"]), { 44100, 48000, 88200, 96000 }))
        return "session.export: sample_rate is 0 (the session's), 44100, 48000, 88200 or 96000";

    // A missing range is an empty string, which ends up the same as "all": `loopOnly` is set by
    // "loop" alone.
    const auto range = call.strArg ("range");

    if (call.hasArg ("range") && range != "all" && range != "loop")
        return "session.export: range is \"all\" or \"loop\"";

    // Either the host's own export or the session's run blocks a new one, so both are asked.
    if (call.host.exportRendering() || call.session.exportRun().inProgress())
        return "an export is already running" + dash + "wait for it to finish";

    const auto& prefs = dawprefs::live();
    const bool stems = call.boolArg ("stems", prefs.exportStems);

    if (call.hasArg ("file"))
    {
        // Tested on the text before a `juce::File` is made from it, since that class expects an
        // absolute path.
        if (! juce::File::isAbsolutePath (fileText))
            return "session.export needs an absolute file path";

        const juce::File file (fileText);

        if (file.exists())
            return "a file is already at " + file.getFullPathName() + dash
                   + "pick a new name (the engineer never writes over a file; export over it from the Export window)";

        // The folder matters only when stems are to be written; without them, an existing folder
        // of that name is no obstacle.
        if (const auto folder = dawexport::stemsFolderFor (file); stems && folder.exists())
            return "\"" + folder.getFileName() + "\" is already next to " + file.getFullPathName() + dash + "pick another name or folder";
    }

    // An asked depth has already been checked, while the stored preference has not. The fallback
    // to 24 below therefore affects the preference alone: a preference of 32 with the format
    // "flac" becomes 24, but an asked 32 with "flac" is refused.
    int bitDepth = call.hasArg ("bit_depth") ? checked::toInt (call.args["bit_depth"]) : prefs.exportBitDepth;

    if (call.hasArg ("bit_depth") && bitDepth == 32 && format != "wav")
        return "32-bit float is a wav depth: " + format + " is written at 16 or 24 bit";

    if (! isOneOf (bitDepth, { 16, 24, 32 }) || (bitDepth == 32 && format != "wav"))
        bitDepth = 24;

    int rate = call.hasArg ("sample_rate") ? checked::toInt (call.args["sample_rate"]) : prefs.exportSampleRate;

    // The same rule as for the depth: a stored rate outside the list quietly becomes 0, the
    // session's rate, while an asked one was refused above.
    if (! isOneOf (rate, { 0, 44100, 48000, 88200, 96000 }))
        rate = 0;

    // Reset first, so that nothing from an earlier use of the caller's object, such as `measure`
    // or `parts`, carries over into this export.
    request = {};
    request.format = format;
    request.stems = stems;
    request.file = call.hasArg ("file") ? juce::File (fileText).getFullPathName() : juce::String();
    request.bitDepth = bitDepth;
    request.sampleRate = rate;
    request.dither = call.boolArg ("dither", prefs.exportDither);
    // The argument's presence switches it on, not its value, because 0 dB is a valid target.
    request.normalise = call.hasArg ("normalize_db");
    request.normaliseDb = normaliseDb;
    request.trimSilence = call.boolArg ("trim_silence", false);
    request.loopOnly = range == "loop";
    // An empty string is the go-ahead; any text is the refusal to show, and then `request` is as
    // the caller passed it.
    return {};
}

juce::String readMeasureParts (Session& session, const juce::var& partsArg, std::vector<dawsession::MeasurePart>& parts)
{
    // `getArray` gives null for anything that is not a list, which also covers a missing argument.
    const auto* list = partsArg.getArray();

    if (list == nullptr)
        return "mix.measure: parts is a list of {name, tracks: [track names]}, one for each part to measure alone";
    if (list->isEmpty())
        return "mix.measure: parts is empty - name at least one part, or leave parts out to measure the whole mix";
    if (list->size() > maxMeasureParts)
        return "mix.measure: at most 8 parts in one measure (" + juce::String (list->size()) + " asked) - group tracks into fewer parts";

    juce::StringArray names;

    for (int i = 0; i < list->size(); ++i)
    {
        const auto& item = list->getReference (i);
        const auto name = item.getProperty ("name", {}).toString().trim();

        if (name.isEmpty())
            return "mix.measure: part " + juce::String (i + 1) + " has no name";
        // The comparison ignores case, and the names were trimmed, so "Drums" and " drums" count
        // as the same part.
        if (names.contains (name, true))
            return "mix.measure: the part name \"" + name + "\" is used twice - name each part once";
        names.add (name);

        const auto* tracks = item.getProperty ("tracks", {}).getArray();
        if (tracks == nullptr || tracks->isEmpty())
            return "mix.measure: part \"" + name + "\" names no tracks - tracks is a list of track names";

        dawsession::MeasurePart part { name, {} };
        juce::Array<tracktion::engine::AudioTrack*> partTracks;

        for (auto& t : *tracks)
        {
            // The entry may be any id `trackById` accepts; from here on the part holds the track's
            // own name, so two spellings of one track end as a single entry.
            auto* track = session.tracks().trackById (t.toString());

            if (track == nullptr || ! dawsession::isOrdinaryTrack (*track))
                return "mix.measure: part \"" + name + "\": no track called \"" + t.toString()
                       + "\" (a group or a return is not a part's track: name the tracks in it)";

            part.tracks.addIfNotAlreadyThere (track->getName());
            partTracks.addIfNotAlreadyThere (track);
        }

        // A second pass, because the routing test needs the part's full track list: a kick listed
        // before the drum track it plays into must not be refused for the order.
        for (auto* track : partTracks)
        {
            const auto target = track->state.getProperty ("qorOutputTarget").toString();

            // Tracks with any other output target need no further test.
            if (! target.startsWith ("track:"))
                continue;

            const auto other = target.fromFirstOccurrenceOf ("track:", false, false);
            auto* otherTrack = session.tracks().trackById (other);

            // One hop is enough, since each track in the part is tested. If A plays into B and B
            // into C, naming A requires B, and with B named its own test requires C. A target that
            // is not an ordinary track, such as a group, asks for nothing.
            if (otherTrack != nullptr && otherTrack != track && dawsession::isOrdinaryTrack (*otherTrack)
                && ! part.tracks.contains (otherTrack->getName()))
                return "mix.measure: part \"" + name + "\": \"" + track->getName() + "\" plays into the track \""
                       + otherTrack->getName() + "\" - put \"" + otherTrack->getName() + "\" in the same part";
        }

        // Parts are appended as they pass, so a refusal of the third leaves the first two in
        // `parts`. The list is complete only when the answer is empty.
        parts.push_back (std::move (part));
    }

    return {};
}

juce::String brainPathRefusal (const juce::var& args, const juce::File& projectDir, const juce::File& projectFolder)
{
    // The project's folders are tried first; the preferences matter only after a refusal.
    const auto refusal = dawcmd::remotePathRefusal ("session.export", args, projectDir, projectFolder);

    if (refusal.isEmpty())
        return {};

    // The export folder the user chose in the preferences is allowed beside the project's.
    if (const auto chosen = dawprefs::live().exportFolder; chosen.isNotEmpty() && juce::File::isAbsolutePath (chosen))
        if (dawcmd::remotePathRefusal ("session.export", args, juce::File (chosen), juce::File (chosen)).isEmpty())
            return {};

    // The first refusal is the one answered, even when the chosen export folder was tried and
    // refused as well.
    return refusal;
}

juce::var referenceListenReply (const ReferenceListen& state, bool changed)
{
    auto* reply = new juce::DynamicObject();
    // The `var` takes ownership at once; `reply` stays usable because `result` keeps the object
    // alive until the return.
    juce::var result (reply);
    reply->setProperty ("ok", true);
    reply->setProperty ("listening", state.listening);
    reply->setProperty ("changed", changed);

    if (state.listening)
    {
        // Rounded to a tenth of a dB: -3.27 becomes -32.7, then -33, and is reported as -3.3.
        reply->setProperty ("gain_db", std::round (state.gainDb * 10.0) / 10.0);
        reply->setProperty ("from_s", state.fromS);

        if (! state.measured)
            reply->setProperty ("note", "the mix's loudness was not measured when the reference loaded, so it plays as it is");
    }

    return result;
}

ExportRequest measureRequest (std::vector<dawsession::MeasurePart> parts)
{
    ExportRequest request;
    request.format = "wav";
    // The time in the name goes down to seconds, so two measures within one second would collide;
    // `getNonexistentSibling` then adds a number to the second.
    request.file = dawsession::mixMeasureDir().getChildFile ("mix " + juce::Time::getCurrentTime().formatted ("%Y%m%d %H%M%S") + ".wav")
                                              .getNonexistentSibling (false).getFullPathName();
    request.bitDepth = 32;
    // This flag marks the request as a measure; `readExportRequest` leaves it at its default.
    request.measure = true;
    request.parts = std::move (parts);
    return request;
}
}
