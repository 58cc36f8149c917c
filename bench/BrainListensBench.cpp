// The brain's ears against their budgets: the readout of eight 60-s stems against their
// length (real time), and Match Key and Tune Notes of a 30-s clip against one second. Each
// timed run measures audio the brain has not heard yet (results are kept per file content),
// and the first run's answer is checked: the readout finds the stems' tempo and key, Match
// Key the clip's key, Tune Notes its off notes.
#include "bench/Compare.h"
#include "daw/agent/BrainClient.h"
#include "daw/agent/BrainProcess.h"
#include "tests/support/ChildRun.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestPaths.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace brain_listens_bench
{
    // Both readout comparisons draw on one counter, so with a check run and 5 repeats each they
    // use 2 × 6 = 12 of the 14 variants. Raising repeats to 7 would need 16, and the counter would
    // wrap round to audio already heard.
    constexpr int runs = 14;            // each readout comparison's check run and timed repeats, on fresh audio
    constexpr int repeats = 5;

    /** The sounds of the runs, made by the brain's own test signals: eight stems of a 60-s
        song at 126 BPM in A minor (the first stem has a variant of its own for every run),
        a 30-s clip of an A-minor progression and one of sung-like notes 30 cents off (one
        copy of each per run). */
    const char* const makeSounds = R"(
import sys, os
sys.path.insert(0, sys.argv[1])
import numpy as np, signals as S
out, runs = sys.argv[2], int(sys.argv[3])
loop = S.click_chord_loop(126, bars=32, tonic=9, minor=True)[:60 * S.RATE]
beat = int(round(60.0 / 126 * S.RATE))
for k in range(1, 8):
    S.write(os.path.join(out, "stem%d.wav" % k), np.roll(loop, k * beat) * 0.3 + S.pinkish(60, seed=k) * 0.05)
notes, _ = S.notes_with_cents([30, -30] * 19, seconds=0.6, gap=0.2)
chords = S.render_progression(9, True, bars=16)[:30 * S.RATE]
for r in range(runs):
    S.write(os.path.join(out, "stem0_%d.wav" % r), loop * (0.5 + 0.01 * r))
    S.write(os.path.join(out, "key_%d.wav" % r), chords * (0.5 + 0.01 * r))
    S.write(os.path.join(out, "notes_%d.wav" % r), notes[:30 * S.RATE] * (0.5 + 0.01 * r))
)";

    /** One brain with a connection, the sounds, and a project folder per run holding its stems. */
    struct Rig
    {
        // Declared before the process and the client, so it is destroyed after them and the
        // temporary home outlives both.
        std::unique_ptr<qtest::ScopedTempHome> home = std::make_unique<qtest::ScopedTempHome>();
        BrainProcess process;
        BrainClient client;
        juce::File sounds;
        juce::String error;
        bool ok = false;
        // How many times each kind of work has run; the count modulo runs picks the project or
        // sound file of the next call.
        int readouts = 0, matches = 0, tunings = 0;

        // Makes the sounds, starts the brain, connects, then fills one project per run. A failure
        // on the way leaves ok false, which skip() turns into its reason.
        Rig()
        {
            sounds = home->home().getChildFile ("sounds");
            sounds.createDirectory();
            // With -c, Python's sys.argv[0] is "-c", so the signals folder, the output folder and
            // the number of runs arrive as argv[1] to argv[3], the order the script reads them in.
            const auto made = qtest::ChildRun::run ("/usr/bin/python3",
                                                    { "-c", makeSounds,
                                                      qtest::sourceDir().getChildFile ("tools/brain/tests").getFullPathName().toStdString(),
                                                      sounds.getFullPathName().toStdString(), std::to_string (runs) },
                                                    {}, 300000);

            if (made.exitCode != 0)
            {
                error = "the sounds could not be made: " + juce::String (made.err);
                return;
            }

            // The brain measures on one core.
            for (const auto* name : { "OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS" })
                setenv (name, "1", 1);

            const auto first = project (0);
            // The port and token are read only once startBundled has succeeded, since && skips the
            // connection otherwise.
            ok = process.startBundled (qtest::sourceDir().getChildFile ("tools/brain/pelvaron_daw_brain"), first, error)
              && client.connectOnly (process.getPort(), error, process.getToken());
            client.connected = ok;

            for (int r = 0; ok && r < runs; ++r)
            {
                // Names the project before its imports, so that the stems of run r land in "Song
                // r".
                hello (project (r));

                for (int k = 0; k < 8 && ok; ++k)
                {
                    // Only stem 0 differs between runs: run 3 imports stem0_3.wav and then the
                    // shared stem1.wav to stem7.wav.
                    const auto stem = sounds.getChildFile (k == 0 ? "stem0_" + juce::String (r) + ".wav" : "stem" + juce::String (k) + ".wav");
                    // A void answer has no "ok" and converts to false, so a request without an
                    // answer ends both loops just as a refused import does.
                    ok = (bool) request ("import", { { "path", stem.getFullPathName() }, { "stem_id", "Stem " + juce::String (k) } },
                                         60000)["ok"];
                }
            }
        }

        // Stops the client first, while the brain at the other end of the connection is still
        // running.
        ~Rig()
        {
            client.stop();
            process.stop();
        }

        // Creates the folder when it is missing, and can be called again for the same run.
        juce::File project (int run)
        {
            auto folder = home->home().getChildFile ("Song " + juce::String (run));
            folder.createDirectory();
            return folder;
        }

        // Sends the pairs as one JSON object, which the var owns by reference count. Without an
        // object for an answer it records the client's last error under the method's name; a later
        // success does not clear that text.
        juce::var request (const juce::String& method, std::initializer_list<std::pair<const char*, juce::var>> params, int limitMs)
        {
            auto* o = new juce::DynamicObject();

            for (const auto& [name, value] : params)
                o->setProperty (name, value);

            const auto answer = client.request (method, juce::var (o), limitMs);

            if (! answer.isObject())
                error = method + ": " + client.lastError;

            return answer;
        }

        void hello (const juce::File& folder)  { request ("hello", { { "project", folder.getFullPathName() } }, 30000); }

        juce::String sound (const juce::String& name, int run) const
        {
            return sounds.getChildFile (name + "_" + juce::String (run) + ".wav").getFullPathName();
        }
    };

    // Returns the pointer itself by reference, so that setUp() can fill it. It is empty until
    // then, and the work functions dereference it unchecked, so setUp() or skip() has to run
    // first.
    std::unique_ptr<Rig>& rig()
    {
        static std::unique_ptr<Rig> r;
        return r;
    }

    // The first answer that is not void, kept for the checks. Both readout comparisons share
    // firstReadout, so the second one checks the answer the first one got.
    juce::var firstReadout, firstMatch, firstTuning;

    void readout()
    {
        auto& r = *rig();
        // The switch to the next project is part of the work, and "analyze" takes no parameters
        // because the project named here decides what is heard.
        r.hello (r.project (r.readouts++ % runs));
        const auto answer = r.request ("analyze", {}, 600000);

        if (firstReadout.isVoid())
            firstReadout = answer;
    }

    void matchKey()
    {
        auto& r = *rig();
        // The counter goes up with each call, so six calls hear key_0.wav to key_5.wav, which
        // differ only in level.
        const auto answer = r.request ("match_clip_key", { { "path", r.sound ("key", r.matches++ % runs) }, { "target_tonic", "C" },
                                                           { "target_mode", "min" } }, 60000);
        if (firstMatch.isVoid())
            firstMatch = answer;
    }

    void tuneNotes()
    {
        auto& r = *rig();
        // The threshold of 10 cents lies well below the 30 cents by which the notes are off.
        const auto answer = r.request ("tune_clip_notes", { { "path", r.sound ("notes", r.tunings++ % runs) }, { "min_cents", 10 } }, 60000);

        if (firstTuning.isVoid())
            firstTuning = answer;
    }

    // Shared by all the comparisons, but only the first call pays for the sounds, the brain and
    // the imports. A rig that failed stays in place and is not built again.
    void setUp()
    {
        if (rig() == nullptr)
            rig() = std::make_unique<Rig>();
    }

    std::string skip()
    {
        // Builds the rig here too, since whether the brain can run is known only after trying.
        setUp();
        return rig()->ok ? std::string() : rig()->error.toStdString();
    }

    benchcmp::SameResult readoutHeard()
    {
        const auto r = firstReadout["readout"];
        auto result = benchcmp::SameResult::agree().figure ("tempo_bpm", (double) r.getProperty ("tempo_bpm", 0.0));

        // Tempos from 125.5 to 126.5 pass. A missing answer reads as 0 BPM and so fails, while the
        // loudness only has to be present, whatever its value.
        if (std::abs ((double) r.getProperty ("tempo_bpm", 0.0) - 126.0) > 0.5 || r["key"]["tonic"].toString() != "A"
            || r["key"]["mode"].toString() != "min" || r["lufs_i"].isVoid())
            result.differ ("the readout missed the stems' 126 BPM in A minor: " + juce::JSON::toString (r, true).toStdString());

        return result;
    }

    benchcmp::SameResult keyHeard()
    {
        auto result = benchcmp::SameResult::agree().figure ("semitones", (double) firstMatch.getProperty ("semitones", 0));

        // From A minor up to C minor is 3 semitones (A, A sharp, B, C). A missing answer reads as
        // 0 and fails.
        if ((int) firstMatch.getProperty ("semitones", 0) != 3)
            result.differ ("Match Key did not find A minor: " + juce::JSON::toString (firstMatch, true).toStdString());

        return result;
    }

    benchcmp::SameResult notesHeard()
    {
        const auto* notes = firstTuning["notes"].getArray();
        auto result = benchcmp::SameResult::agree().figure ("notes", notes != nullptr ? notes->size() : 0);

        // The script makes 38 notes, 0.8 s apart with their gaps, and cuts them at 30 s, so asking
        // for 30 leaves room for eight missed ones. The message is cut to 400 characters because
        // the note list can be long.
        if (notes == nullptr || notes->size() < 30)
            result.differ ("Tune Notes missed the off notes: " + juce::JSON::toString (firstTuning, true).toStdString().substr (0, 400));

        return result;
    }

    // Registers one comparison of the work against a fixed budget. The budget is in milliseconds
    // either way; inSeconds changes only the printed figure, so 2500 ms prints as 2.500.
    void add (const std::string& name, std::function<void()> work, std::function<benchcmp::SameResult()> check, double budgetMs,
              const std::string& budget, bool inSeconds = false)
    {
        benchcmp::Comparison c { name, setUp, std::move (work), [] {}, repeats };
        // Nothing runs on the other side: its work is an empty function and its time is this
        // constant.
        c.peerReportedMs = [budgetMs] { return budgetMs; };
        c.sameResult = std::move (check);
        c.skipReason = skip;
        c.budgetOnly = budget;

        // The name is captured by value, because the function is called long after this one has
        // returned.
        if (inSeconds)
            c.figures = [name] (double ms, double) { std::printf ("%s %.3f\n", name.c_str(), ms / 1000.0); std::fflush (stdout); };

        benchcmp::add (std::move (c));
    }

    // The comma operator runs the four registrations in the order written, during static
    // initialisation, and the closing true gives the constant its value. No rig is built at this
    // point; the functions are only handed over.
    const bool registered = (add ("brain_readout_8_stems_60s_vs_realtime", readout, readoutHeard, 60000.0,
                                  "against the stems' own length (60 s), which makes no readout"),
                             add ("readout_8_stems_60s_s", readout, readoutHeard, 3000.0,
                                  "the readout of eight 60-s stems against a budget of 3 s", true),
                             add ("brain_match_key_30s_clip_ms", matchKey, keyHeard, 1000.0, "against a budget of one second"),
                             add ("brain_tune_notes_30s_clip_ms", tuneNotes, notesHeard, 1000.0, "against a budget of one second"),
                             true);
}
