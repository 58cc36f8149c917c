// Starting an export of the mix (with stems) and a measure of the mix for the assistant.
// Both check their arguments, fill the window's export request and start the export
// thread; the run's own answer follows when the file is written.
#include "daw/commands/interpreter/CommandCall.h"

#include "daw/app/Prefs.h"
#include "daw/export/DawLoudness.h"
#include "daw/export/ExportBorrow.h"
#include "daw/export/ExportStems.h"
#include "engine/io/CheckedNumbers.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

namespace export_commands_detail
{
    using Call = DawComponent::CommandCall;

    const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    constexpr int maxParts = 8;

    bool isOneOf (int value, std::initializer_list<int> values)
    {
        return std::find (values.begin(), values.end(), value) != values.end();
    }

    juce::var deferred()
    {
        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("deferred", true);
        return reply;
    }

    /** Whether the song plays now: the render that follows takes the edit's plug-ins to
        itself, so playback stops for it. */
    bool songPlays (Call& call)
    {
        auto* edit = call.edit();
        return edit != nullptr && edit->getTransport().isPlaying();
    }

    /** Says, on the status line and in the feed, that the render stopped what played. */
    void sayPlaybackStopped (Call& call, const juce::String& what)
    {
        const auto line = "playback stopped for the " + what + dash + "the song renders on its own; press Space to play on when it is done";
        call.window.sayStatus (line);
        call.window.feedLine (juce::String::fromUTF8 ("\xc2\xb7 ") + line);
    }

    juce::var sessionExport (Call& call)
    {
        auto& w = call.window;

        if (w.takeInProgress())
            return Call::fail ("stop recording first" + dash + "an export tears down the playback the take is riding");

        if (! call.hasArg ("format"))
        {
            if (call.agentTurn)
                return Call::fail ("session.export needs a format (wav|aiff|flac) - name it and the reply will carry the file it wrote");

            w.showExportPanel();
            return Call::ok();
        }

        const auto format = call.strArg ("format").trim().toLowerCase();

        if (format != "wav" && format != "aiff" && format != "flac")
            return Call::fail ("session.export: format is wav|aiff|flac"
                               + (format == "mp3" ? juce::String (" - this build has no mp3 encoder")
                                                  : ", not \"" + format.substring (0, 16) + "\""));

        const auto fileText = call.strArg ("file");

        if (call.hasArg ("file"))
        {
            const auto extension = fileText.fromLastOccurrenceOf (".", false, false).toLowerCase();
            const bool hasDot = fileText.fromLastOccurrenceOf ("/", false, false).contains (".");
            const auto ext = hasDot ? extension : juce::String();

            if (ext != format && ! (ext == "aif" && format == "aiff"))
                return Call::fail ("session.export: file ends \"." + ext + "\" and format is " + format + " - the file's name must end ."
                                   + format + " (the stems are written in that format too)");
        }

        double normaliseDb = -1.0;
        if (call.hasArg ("normalize_db"))
        {
            juce::String error;
            if (! call.numArg ("normalize_db", -24.0, 0.0, normaliseDb, error))
                return Call::fail ("session.export: " + error);
        }

        if (call.hasArg ("bit_depth") && ! isOneOf (tracktion::engine::checked::toInt (call.args["bit_depth"]), { 16, 24, 32 }))
            return Call::fail ("session.export: bit_depth is 16, 24 or 32 (32 = float, wav only)");

        if (call.hasArg ("sample_rate") && tracktion::engine::checked::toInt (call.args["sample_rate"]) != 0
            && ! isOneOf (tracktion::engine::checked::toInt (call.args["sample_rate"]), { 44100, 48000, 88200, 96000 }))
            return Call::fail ("session.export: sample_rate is 0 (the session's), 44100, 48000, 88200 or 96000");

        const auto range = call.strArg ("range");
        if (call.hasArg ("range") && range != "all" && range != "loop")
            return Call::fail ("session.export: range is \"all\" or \"loop\"");

        if (w.exportInProgress())
            return Call::fail ("an export is already running" + dash + "wait for it to finish");

        const auto& prefs = dawprefs::live();
        const bool stems = call.boolArg ("stems", prefs.exportStems);

        if (call.hasArg ("file"))
        {
            if (! juce::File::isAbsolutePath (fileText))
                return Call::fail ("session.export needs an absolute file path");

            const juce::File file (fileText);

            if (file.exists())
                return Call::fail ("a file is already at " + file.getFullPathName()
                                   + dash + "pick a new name (the engineer never writes over a file; export over it from the Export window)");

            if (const auto folder = dawexport::stemsFolderFor (file); stems && folder.exists())
                return Call::fail ("\"" + folder.getFileName() + "\" is already next to " + file.getFullPathName()
                                   + dash + "pick another name or folder");
        }

        int bitDepth = call.hasArg ("bit_depth") ? tracktion::engine::checked::toInt (call.args["bit_depth"]) : prefs.exportBitDepth;
        if (call.hasArg ("bit_depth") && bitDepth == 32 && format != "wav")
            return Call::fail ("32-bit float is a wav depth: " + format + " is written at 16 or 24 bit");
        if (! isOneOf (bitDepth, { 16, 24, 32 }) || (bitDepth == 32 && format != "wav"))
            bitDepth = 24;

        int rate = call.hasArg ("sample_rate") ? tracktion::engine::checked::toInt (call.args["sample_rate"]) : prefs.exportSampleRate;
        if (! isOneOf (rate, { 0, 44100, 48000, 88200, 96000 }))
            rate = 0;

        w.requestFormat = format;
        w.requestStems = stems;
        w.requestFile = call.hasArg ("file") ? juce::File (fileText).getFullPathName() : juce::String();
        w.requestBitDepth = bitDepth;
        w.requestSampleRate = rate;
        w.requestDither = call.boolArg ("dither", prefs.exportDither);
        w.requestNormalise = call.hasArg ("normalize_db");
        w.requestNormaliseDb = normaliseDb;
        w.requestTrimSilence = call.boolArg ("trim_silence", false);
        w.requestLoopOnly = range == "loop";
        w.requestMeasure = false;
        w.requestMeasureParts.clear();

        const bool wasPlaying = songPlays (call);
        w.refreshStandingCopy (true);

        if (! w.startExportThread())
            return Call::fail ("an export is already running" + dash + "wait for it to finish");

        if (wasPlaying)
            sayPlaybackStopped (call, "export");

        return deferred();
    }

    /** The parts of a measure, checked; answers the refusal, empty when fine. */
    juce::String readParts (Call& call, std::vector<DawComponent::MeasurePart>& parts)
    {
        const auto* list = call.args["parts"].getArray();

        if (list == nullptr)
            return "mix.measure: parts is a list of {name, tracks: [track names]}, one for each part to measure alone";
        if (list->isEmpty())
            return "mix.measure: parts is empty - name at least one part, or leave parts out to measure the whole mix";
        if (list->size() > maxParts)
            return "mix.measure: at most 8 parts in one measure (" + juce::String (list->size()) + " asked) - group tracks into fewer parts";

        juce::StringArray names;

        for (int i = 0; i < list->size(); ++i)
        {
            const auto& item = list->getReference (i);
            const auto name = item.getProperty ("name", {}).toString().trim();

            if (name.isEmpty())
                return "mix.measure: part " + juce::String (i + 1) + " has no name";
            if (names.contains (name, true))
                return "mix.measure: the part name \"" + name + "\" is used twice - name each part once";
            names.add (name);

            const auto* tracks = item.getProperty ("tracks", {}).getArray();
            if (tracks == nullptr || tracks->isEmpty())
                return "mix.measure: part \"" + name + "\" names no tracks - tracks is a list of track names";

            DawComponent::MeasurePart part { name, {} };
            juce::Array<tracktion::engine::AudioTrack*> partTracks;

            for (auto& t : *tracks)
            {
                auto* track = call.window.trackById (t.toString());

                if (track == nullptr || ! dawsession::isOrdinaryTrack (*track))
                    return "mix.measure: part \"" + name + "\": no track called \"" + t.toString()
                           + "\" (a group or a return is not a part's track: name the tracks in it)";

                part.tracks.addIfNotAlreadyThere (track->getName());
                partTracks.addIfNotAlreadyThere (track);
            }

            for (auto* track : partTracks)
            {
                const auto target = track->state.getProperty ("qorOutputTarget").toString();

                if (! target.startsWith ("track:"))
                    continue;

                const auto other = target.fromFirstOccurrenceOf ("track:", false, false);
                auto* otherTrack = call.window.trackById (other);

                if (otherTrack != nullptr && otherTrack != track && dawsession::isOrdinaryTrack (*otherTrack)
                    && ! part.tracks.contains (otherTrack->getName()))
                    return "mix.measure: part \"" + name + "\": \"" + track->getName() + "\" plays into the track \""
                           + otherTrack->getName() + "\" - put \"" + otherTrack->getName() + "\" in the same part";
            }

            parts.push_back (std::move (part));
        }

        return {};
    }

    juce::var mixMeasure (Call& call)
    {
        auto& w = call.window;

        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        std::vector<DawComponent::MeasurePart> parts;

        if (call.hasArg ("parts"))
            if (const auto refusal = readParts (call, parts); refusal.isNotEmpty())
                return Call::fail (refusal);

        if (w.takeInProgress())
            return Call::fail ("stop recording first - a measure renders the mix");
        if (w.exportInProgress())
            return Call::fail ("an export or a measure is rendering - wait for it");
        if (call.edit()->getLength().inSeconds() <= 0.01)
            return Call::fail ("nothing to measure: the timeline is empty");

        w.requestFormat = "wav";
        w.requestStems = false;
        w.requestFile = dawsession::mixMeasureDir().getChildFile ("mix " + juce::Time::getCurrentTime().formatted ("%Y%m%d %H%M%S") + ".wav")
                                                   .getNonexistentSibling (false).getFullPathName();
        w.requestBitDepth = 32;
        w.requestSampleRate = 0.0;
        w.requestDither = w.requestNormalise = w.requestTrimSilence = w.requestLoopOnly = false;
        w.requestMeasure = true;
        w.requestMeasureParts = std::move (parts);

        const bool wasPlaying = songPlays (call);
        w.refreshStandingCopy (true);

        if (! w.startExportThread())
            return Call::fail ("an export or a measure is rendering - wait for it");

        if (wasPlaying)
            sayPlaybackStopped (call, "measure");

        return deferred();
    }

    juce::var referenceListen (Call& call)
    {
        auto& w = call.window;

        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        const bool wanted = call.hasArg ("on") ? call.boolArg ("on", true) : ! w.referenceListening;

        if (wanted == w.referenceListening)
            return call.referenceListenReply (false);

        if (! wanted)
        {
            w.stopReferenceListen (true);
            w.vcaChainsChanged = true;
            return call.referenceListenReply (true);
        }

        if (const auto refusal = w.referenceListenRefusal(); refusal.isNotEmpty())
            return Call::fail (refusal);

        if (w.takeInProgress())
            return Call::fail ("not while a take is recording");

        w.startReferenceListen();
        w.vcaChainsChanged = true;
        return call.referenceListenReply (true);
    }
}

namespace dawcmd
{
void registerExportCases (CaseTable& table)
{
    using namespace export_commands_detail;

    table[10764] = sessionExport;
    table[11101] = mixMeasure;
    table[11104] = referenceListen;
}
}
