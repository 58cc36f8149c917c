// What a test of the project's operations costs before and after it leaves the window: the
// same command series (tracks, clips, notes, markers, tempo, undo, redo, save) run as a window
// test runs it (a temporary home, a session window on a fresh project folder, the commands
// through the window's frame, the window torn down) and as a core test runs it (a temporary
// home, an engine and a headless session on a fresh folder, the commands by key). Both sides
// must give every step the same reply and save the same tracks, clips and notes.
#include "bench/Compare.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/Session.h"
#include "daw/core/SessionHost.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "tests/support/SessionSeries.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <stdexcept>

namespace core_vs_window_bench
{
    namespace te = tracktion::engine;

    /** The series a moved test runs: each step a command key and its arguments. */
    const std::vector<std::pair<const char*, const char*>>& series()
    {
        static const std::vector<std::pair<const char*, const char*>> steps {
            { "track.add_blank", R"({"name": "Drums"})" },
            { "track.add_midi", R"({"name": "Keys", "instrument": "none"})" },
            { "track.add_blank", R"({})" },
            { "track.add_blank", R"({"name": "Keys"})" },
            { "track.rename", R"({"track": "Drums", "name": "Beats"})" },
            { "track.delete", R"({"track": "Audio 1"})" },
            { "midi.add_clip", R"({"track": "Keys", "start_s": 0, "length_s": 4})" },
            { "midi.add_clip", R"({"track": "Keys", "start_s": 8, "length_s": 2})" },
            { "clip.move", R"({"track": "Keys", "clip": 1, "start_s": 5})" },
            { "midi.add_note", R"({"track": "Keys", "clip": 0, "pitch": 60, "start_beat": 0, "length_beats": 1})" },
            { "midi.add_notes", R"({"track": "Keys", "clip": 0, "notes": [{"pitch": 64, "start_beat": 1, "length_beats": 1},
                                                                          {"pitch": 67, "start_beat": 2, "length_beats": 1}]})" },
            { "clip.split", R"({"track": "Keys", "clip": 0, "at_s": 2})" },
            { "marker.add", R"({"position_s": 2, "name": "Verse"})" },
            { "marker.add", R"({"position_s": 6, "name": "Chorus"})" },
            { "tempo.set", R"({"bpm": 100})" },
            { "midi.add_note", R"({"track": "Keys", "clip": 1, "pitch": 72, "start_beat": 0, "length_beats": 2})" },
            { "edit.undo", R"({})" },
            { "edit.redo", R"({})" },
            { "edit.undo", R"({})" },
            { "track.delete", R"({"track": "Nowhere"})" },
            { "session.save", R"({})" },
        };
        return steps;
    }

    /** What one run made: each step's reply and the saved edit's tracks, clips and notes. */
    struct Outcome
    {
        juce::StringArray replies;
        juce::String saved;
    };

    Outcome& windowOutcome()    { static Outcome o; return o; }
    Outcome& sessionOutcome()   { static Outcome o; return o; }

    /** A reply as text, with the reply's own "now" (a clock reading) left out. */
    juce::String replyText (const juce::var& reply)
    {
        auto copy = reply.isObject() ? reply.clone() : reply;

        if (auto* object = copy.getDynamicObject())
            object->removeProperty ("now");

        return juce::JSON::toString (copy, true);
    }

    /** The saved edit of the folder, read back by an engine of its own. */
    juce::String savedTracks (const juce::File& folder)
    {
        te::Engine reader ("QuorvelCoreVsWindowBenchRead");
        dawcore::NullHost host;
        auto reopened = dawcore::Session::open (reader, folder, host);

        if (reopened == nullptr || reopened->edit() == nullptr)
            throw std::runtime_error ("the saved edit of " + folder.getFullPathName().toStdString() + " does not open");

        return qtest::sessionTracksOf (*reopened->edit());
    }

    /** Before: the series as a window test runs it. */
    void windowTest()
    {
        qtest::ScopedTempHome home;
        dawsession::agentTurnActiveFlag() = false;
        auto folder = home.home().getChildFile ("Song");
        folder.createDirectory();
        Outcome outcome;

        {
            auto w = std::make_unique<DawComponent> (folder);

            if (w->getEdit() == nullptr)
                throw std::runtime_error ("the window opened no edit");

            for (auto& [key, args] : series())
                outcome.replies.add (replyText (w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args))));
        }

        outcome.saved = savedTracks (folder);
        windowOutcome() = outcome;
    }

    /** After: the series as a core test runs it. */
    void coreTest()
    {
        qtest::ScopedTempHome home;
        dawsession::agentTurnActiveFlag() = false;
        auto folder = home.home().getChildFile ("Song");
        Outcome outcome;

        {
            te::Engine engine ("QuorvelTests");
            dawcore::NullHost host;
            auto session = dawcore::Session::open (engine, folder, host);

            if (session == nullptr || session->edit() == nullptr)
                throw std::runtime_error ("the session opened no edit");

            for (auto& [key, args] : series())
                outcome.replies.add (replyText (session->run (key, juce::JSON::parse (args))));
        }

        outcome.saved = savedTracks (folder);
        sessionOutcome() = outcome;
    }

    benchcmp::SameResult sameOutcome()
    {
        auto& a = sessionOutcome();
        auto& b = windowOutcome();
        auto result = benchcmp::SameResult::agree();
        result.figure ("steps", (double) series().size());

        if (a.replies.size() != (int) series().size() || b.replies.size() != (int) series().size())
            return result.differ ("a side did not run the whole series");

        for (int i = 0; i < a.replies.size(); ++i)
            if (a.replies[i] != b.replies[i])
                return result.differ ("step " + std::to_string (i) + " (" + series()[(size_t) i].first + ") answered "
                                      + a.replies[i].toStdString() + " headless and " + b.replies[i].toStdString() + " in the window");

        if (a.saved != b.saved)
            return result.differ ("the saved edits differ:\n" + a.saved.toStdString() + "\nagainst the window's\n" + b.saved.toStdString());

        int succeeded = 0;

        for (auto& reply : a.replies)
            succeeded += juce::JSON::parse (reply).getProperty ("ok", false) ? 1 : 0;

        result.figure ("steps_ok", succeeded);

        if (a.saved.isEmpty() || ! juce::JSON::parse (a.replies[a.replies.size() - 1]).getProperty ("ok", false))
            return result.differ ("the series saved nothing");

        if (succeeded != a.replies.size() - 1)
            return result.differ ("a step of the series other than its refusal was refused");

        return result;
    }

    const bool registered = benchcmp::add ([]
    {
        benchcmp::Comparison c { "core_tests_vs_window_tests_ms_per_test", {}, coreTest, windowTest, 7 };
        c.sameResult = sameOutcome;
        c.figures = [] (double coreMs, double windowMs)
        {
            std::printf ("core_tests_vs_window_tests_ms_per_test.window_ms_per_test %.3f\n", windowMs);
            std::printf ("core_tests_vs_window_tests_ms_per_test.core_ms_per_test %.3f\n", coreMs);
        };
        return c;
    }());
}
