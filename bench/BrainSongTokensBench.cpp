// The input tokens of the second round of an agent turn on a 4-track song (drums, bass,
// chords and a melody, a 16-bar clip of notes on each, devices on the tracks and a limiter
// on the master), as the stand-in of the language-model service counts them and plays the
// prompt cache. Goals: at most 20 000 input tokens in the round, at least 0.9 of them read
// from the cache (the tools, the system text, the snapshot and the first round stand still).
#include "bench/BenchEngineerWindow.h"
#include "bench/Compare.h"

#include "daw/commands/catalogue/CommandCatalogue.h"

#include <cstdio>

namespace brain_song_tokens_bench
{
    // One note on each beat of 16 bars of four beats.
    constexpr int notesPerClip = 64;
    using benchengineer::key;

    // The counters grow over the whole benchmark, while ended and the token figures describe the
    // latest turn only.
    struct State : benchengineer::Rig
    {
        int turns = 0, built = 0, asked = 0;
        bool ended = false;
        double whole = 0.0, cached = 0.0, toolBytes = 0.0;
    };

    State& state()
    {
        static State s;
        return s;
    }

    // Runs one command through the window and counts it. A refusal does not stop the set-up; it
    // shows later as a gap between asked and built.
    bool run (const char* command, const juce::var& args)
    {
        auto& s = state();
        ++s.asked;
        const auto answer = s.w->invokeCommand (dawcmd::idForKey (command), args);
        // Three answers count as a refusal: a void one, one with a false "ok", and one with an
        // "error", even beside a true "ok". An object with neither property counts as done.
        const bool ok = ! answer.isVoid() && ! (answer.hasProperty ("ok") && ! (bool) answer["ok"]) && ! answer.hasProperty ("error");
        s.built += ok ? 1 : 0;
        return ok;
    }

    juce::var json (const juce::String& text)  { return juce::JSON::parse (text); }

    void setUp()
    {
        auto& s = state();
        // Has to come first, since run() needs the window. The script holds two answers, a tool
        // call and a closing reply, and cycles, so every turn takes two requests.
        s.start (R"({"cycle": true, "keys": [")" + key + R"("], "answers": [
                {"text": "Bringing the bass down.", "tools": [{"name": "track__set_gain", "input": {"track": "Bass", "gain_db": -3}}]},
                {"text": "The bass sits 3 dB lower."}]})");

        run ("tempo.set", json (R"({"bpm": 84})"));
        run ("track.add_drum_kit", json (R"({"name": "Drums"})"));

        for (const auto* name : { "Bass", "Chords", "Melody" })
            run ("track.add_midi", json (juce::String (R"({"name": ")") + name + R"("})"));

        // Clips are placed in seconds, so this must match the tempo set above: 240 / 84 is about
        // 2.857 s a bar, and 16 bars last about 45.7 s.
        const double bar = 4 * 60.0 / 84.0;
        int t = 0;

        for (const auto* name : { "Drums", "Bass", "Chords", "Melody" })
        {
            run ("midi.add_clip", json (juce::String (R"({"track": ")") + name + R"(", "start_s": 0, "length_s": )" + juce::String (16 * bar) + "}"));
            juce::Array<juce::var> notes;

            for (int n = 0; n < notesPerClip; ++n)
            {
                auto* note = new juce::DynamicObject();
                // Steps of 7 modulo 24 pass through 24 different pitches before repeating. Drums
                // range from 36 to 59, the others from 45 to 68: the sixth bass note (n = 5, t =
                // 1) is 45 + 36 % 24 = 57.
                note->setProperty ("pitch", (t == 0 ? 36 : 45) + (n * 7 + t) % 24);
                note->setProperty ("start_beat", n * 1.0);
                note->setProperty ("length_beats", 0.5);
                note->setProperty ("velocity", 90 + n % 20);
                notes.add (juce::var (note));
            }

            auto* args = new juce::DynamicObject();
            args->setProperty ("track", name);
            args->setProperty ("clip", 0);
            args->setProperty ("notes", notes);
            run ("midi.add_notes", juce::var (args));
            run ("device.add", json (juce::String (R"({"track": ")") + name + R"(", "type": "eq"})"));
            run ("device.add", json (juce::String (R"({"track": ")") + name + R"(", "type": "comp"})"));
            ++t;
        }

        // The check looks for this limiter by name in the first request.
        run ("device.add", json (R"({"track": "master", "type": "limiter"})"));
    }

    /** One turn typed into the panel; the second round's usage as the stand-in counted it. */
    void turn()
    {
        auto& s = state();
        // Requests pile up over the turns, so this count is the index of the turn's first round:
        // before the third turn it is 4, and the rounds are 4 and 5.
        const int before = s.service->messageBodies().size();
        s.ended = s.turn ("The bass is a little loud");
        ++s.turns;
        // Cleared so that a turn without a recorded second round fails the check instead of
        // showing the previous turn's figures.
        s.whole = s.cached = 0.0;
        int n = 0;

        for (const auto& r : s.service->requests())
            if (r["path"].toString() == "/v1/messages")
            {
                // Tested before n moves on below, so this is the turn's first round.
                if (n == before)
                    s.toolBytes = (double) juce::JSON::toString (r["body"]["tools"], true).getNumBytesAsUTF8();

                // The increment runs for every message request, matching or not, which keeps n the
                // index of the current one.
                if (n++ == before + 1)
                {
                    const auto usage = r["usage"];
                    s.cached = (double) usage["cache_read_input_tokens"];
                    // The three counts do not overlap, so their sum is the whole input: 15000
                    // read, 1000 written and 500 plain make 16500, a cached share of 0.909.
                    s.whole = s.cached + (double) usage["cache_creation_input_tokens"] + (double) usage["input_tokens"];
                }
            }
    }

    const bool registered = []
    {
        benchcmp::Comparison c { "brain_song_tokens_per_round_4_tracks", setUp, turn, [] {}, 3 };
        // The result is a token count, so there is no other time to compare with.
        c.peerReportedMs = [] { return 0.0; };
        c.sameResult = []
        {
            auto& s = state();
            auto r = benchcmp::SameResult::agree();
            r.figure ("answers", s.service->messageBodies().size());
            const auto first = juce::JSON::toString (s.service->messageBodies()[0]["messages"]);

            // The causes are tested in the order they arise, since a song that was not built would
            // make the later findings misleading.
            if (s.built != s.asked)
                r.differ ("the song was not built: " + std::to_string (s.asked - s.built) + " of its commands were refused");
            else if (! s.ended)
                r.differ ("the turn did not end within two minutes");
            else if (s.service->messageBodies().size() != s.turns * 2)
                r.differ ("the service did not answer both rounds of every turn");
            else if (s.whole <= 0.0)
                r.differ ("the second round's usage was not recorded");
            else if (! first.contains ("Melody") || ! first.contains ("limiter"))
                r.differ ("the request does not carry the song's tracks and the master's limiter");

            return r;
        };
        c.skipReason = [] { return state().skipReason(); };
        // Leaves both times unused and prints the last turn's tokens. The goals are printed beside
        // them, and missing one does not make the check above fail.
        c.figures = [] (double, double)
        {
            auto& s = state();
            std::printf ("brain_song_tokens.second_round_input_tokens %.0f\n", s.whole);
            std::printf ("brain_song_tokens.second_round_input_tokens_goal 20000\n");
            std::printf ("brain_song_tokens.second_round_uncached_tokens %.0f\n", s.whole - s.cached);
            std::printf ("brain_song_tokens.second_round_cached_tokens %.0f\n", s.cached);
            std::printf ("brain_song_tokens.cached_share %.3f\n", s.whole > 0.0 ? s.cached / s.whole : 0.0);
            std::printf ("brain_song_tokens.cached_share_goal 0.9\n");
            std::printf ("brain_song_tokens.first_request_tool_bytes %.0f\n", s.toolBytes);
        };
        c.tearDown = [] { state().stop(); };
        return benchcmp::add (c);
    }();
}
