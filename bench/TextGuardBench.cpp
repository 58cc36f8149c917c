// The readers of outside text and the one JSON writer against the work they stand beside:
// the project's JSON reader on a 1 MiB text against JUCE's parse of the same text (which the
// program ran after a guard's walk of its own, so JUCE's time alone is the old path's least
// cost); the XML check of a 1 MiB edit-like text, now a whole read by the project's own reader
// without building a tree, against JUCE's parse (goal: no slower); and the JSON writer on the
// edit snapshot of a 128-track project against juce::JSON::toString (goal: no slower, the same
// bytes, the snapshot holding no control character).
#include "bench/BenchEditTrees.h"
#include "bench/Compare.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawOpening.h"
#include "daw/snapshot/EditSnapshot.h"
#include "engine/io/JsonWriter.h"
#include "engine/io/SafeParse.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "tests/support/TempHome.h"

#include <cstdio>

namespace text_guard_bench
{
    namespace te = tracktion::engine;
    constexpr size_t mebibyte = 1024 * 1024;

    /** About 1 MiB of JSON as the program reads it: records of names, numbers, flags and
        short lists, four levels deep. */
    juce::String makeJson()
    {
        juce::Array<juce::var> rows;
        juce::String text;

        for (int i = 0; text.getNumBytesAsUTF8() < mebibyte; ++i)
        {
            auto* row = new juce::DynamicObject();
            row->setProperty ("name", "Track " + juce::String (i) + " \"lead\" \\ take");
            row->setProperty ("gain_db", -0.25 * (i % 40));
            row->setProperty ("muted", i % 3 == 0);
            juce::Array<juce::var> points;
            for (int p = 0; p < 8; ++p)
                points.add (juce::Array<juce::var> { p * 0.5, (i + p) % 12 - 6 });
            row->setProperty ("points", points);
            rows.add (juce::var (row));

            if (i % 200 == 199)
                text = juce::JSON::toString (rows, false);
        }

        return text;
    }

    /** About 1 MiB of XML shaped like an edit: tracks of clips of notes, with comments. */
    juce::String makeXml()
    {
        juce::ValueTree edit ("EDIT");
        edit.setProperty ("appVersion", "Quorvel", nullptr);

        for (int t = 0; edit.toXmlString().getNumBytesAsUTF8() < mebibyte; ++t)
        {
            juce::ValueTree track ("TRACK");
            track.setProperty ("name", "Track " + juce::String (t) + " <lead> & \"take\"", nullptr);
            track.setProperty ("colour", "ff8040c0", nullptr);

            for (int c = 0; c < 20; ++c)
                track.appendChild (benchtrees::midiClipState (t * 20 + c, c), nullptr);
            edit.appendChild (track, nullptr);
        }

        return edit.toXmlString().replace ("<TRACK ", "<!-- a track -->\n<TRACK ");
    }

    juce::String& jsonText()  { static juce::String t; return t; }
    juce::String& xmlText()   { static juce::String t; return t; }
    juce::Result& guardResult() { static juce::Result r = juce::Result::ok(); return r; }

    juce::var& jsonRead()     { static juce::var v; return v; }
    juce::var& jsonParsed()   { static juce::var v; return v; }

    benchcmp::Comparison jsonComparison()
    {
        benchcmp::Comparison c { "json_read_1mib_vs_juce_parse",
                                 [] { jsonText() = makeJson(); },
                                 [] { te::safeParseJson (jsonText(), jsonRead()); },
                                 [] { jsonParsed() = juce::JSON::parse (jsonText()); },
                                 9 };
        c.sameResult = []
        {
            // The same tree: the same text written from both, and every number of the same kind.
            auto r = benchcmp::SameResult::agree().figure ("bytes", (double) jsonText().getNumBytesAsUTF8());
            if (jsonParsed().isVoid() || jsonRead().isVoid())
                return r.differ ("a side read nothing");
            if (juce::JSON::toString (jsonRead()) != juce::JSON::toString (jsonParsed()))
                return r.differ ("the reader read another value than JUCE's parse");
            return r;
        };
        c.figures = [] (double readMs, double juceMs)
        {
            std::printf ("json_read_1mib_vs_juce_parse.json_read_ms %.3f\njson_read_1mib_vs_juce_parse.juce_parse_ms %.3f\n",
                         readMs, juceMs);
        };
        return c;
    }

    benchcmp::Comparison xmlComparison()
    {
        benchcmp::Comparison c { "input_guard_1mib_xml_vs_parse",
                                 [] { xmlText() = makeXml(); },
                                 [] { guardResult() = te::checkXmlText (xmlText()); },
                                 [] { juce::parseXML (xmlText()); },
                                 9 };
        c.sameResult = []
        {
            auto r = benchcmp::SameResult::agree().figure ("bytes", (double) xmlText().getNumBytesAsUTF8());
            if (guardResult().failed())
                return r.differ ("the guard refused the text: " + guardResult().getErrorMessage().toStdString());
            const auto ours = te::safeParseXml (xmlText());
            const auto theirs = juce::parseXML (xmlText());
            if (ours == nullptr || theirs == nullptr || ! ours->isEquivalentTo (theirs.get(), false))
                return r.differ ("the guarded parse read another tree");
            return r;
        };
        return c;
    }

    //==============================================================================
    struct Project
    {
        qtest::ScopedTempHome home;
        te::Engine engine { "QuorvelTextGuardBench" };
        std::unique_ptr<te::Edit> edit;
        dawsession::TrackedNodes chains;
        juce::var snapshot;
        juce::String ours, theirs;
    };

    Project& project()
    {
        static Project p;
        return p;
    }

    /** 128 audio tracks with their chains, eight MIDI clips of eight notes each. */
    void makeSnapshot()
    {
        auto& p = project();
        dawsession::registerNativeNodes (p.engine);
        const te::ProjectItemID id { 1, 1 };
        p.edit = te::Edit::createEdit ({ p.engine, te::Edit::createEmptyEditState (id), id });
        p.edit->ensureNumberOfAudioTracks (128);

        juce::StringArray names;
        for (auto* track : te::getAudioTracks (*p.edit))
        {
            names.add (juce::String::fromUTF8 ("Track \xc3\xa9 ") + juce::String (names.size() + 1));
            track->setName (names[names.size() - 1]);

            for (int c = 0; c < 8; ++c)
                if (auto clip = track->insertMIDIClip ("Clip " + juce::String (c), { te::TimePosition::fromSeconds (c * 2.0),
                                                                                     te::TimePosition::fromSeconds (c * 2.0 + 2.0) }))
                    for (int n = 0; n < 8; ++n)
                        clip->getSequence().addNote (48 + n, te::BeatPosition::fromBeats (n * 0.5), te::BeatDuration::fromBeats (0.5),
                                                     100, 0, nullptr);
        }

        p.chains = dawsession::insertTrackedNodes (*p.edit, names);
        p.snapshot = editsnapshot::snapshot (*p.edit, nullptr, &p.chains, nullptr, false, false, false, false, {}, {},
                                             false, false, false, false, false, false, false, false, false, false,
                                             0, 0, 1, false, false);
    }

    benchcmp::Comparison writerComparison()
    {
        benchcmp::Comparison c { "json_writer_snapshot_vs_juce_json",
                                 makeSnapshot,
                                 [] { project().ours = te::json::toString (project().snapshot, true, 15); },
                                 [] { project().theirs = juce::JSON::toString (project().snapshot, true, 15); },
                                 9 };
        c.sameResult = []
        {
            const auto& p = project();
            auto r = benchcmp::SameResult::agree().figure ("bytes", (double) p.theirs.getNumBytesAsUTF8());
            if (p.theirs.length() < 10000 || p.ours != p.theirs)
                return r.differ ("the writers wrote different bytes");
            return r;
        };
        c.tearDown = [] { project().edit.reset(); };
        return c;
    }

    const bool jsonRegistered = benchcmp::add (jsonComparison());
    const bool xmlRegistered = benchcmp::add (xmlComparison());
    const bool writerRegistered = benchcmp::add (writerComparison());
}
