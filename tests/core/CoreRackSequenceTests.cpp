// Rack, tempo, undo, delete and freeze commands sent through the brain's command entry one
// after the other, on a session with no window whose playback graph is built: the short
// sequences that once ended with the playback graph freeing a rack's macros after the rack
// had gone, and seeded series of rack, macro, modifier, freeze, tempo, undo and track
// commands whose saved edits open again as they were, automation followed at the play head.
#include "daw/core/brain/BrainEntry.h"
#include "tests/support/CoreClipFixture.h"

#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "engine/model/racks/RackTypeList.h"

#include <iostream>
#include <map>
#include <random>


namespace te = tracktion::engine;

namespace
{
using RackSeqSteps = std::vector<std::pair<const char*, const char*>>;
}

class CoreRackSequence : public qtest::ClipSessionTest
{
protected:
    /** "Keys" and "Pad", each with a 4 s clip at 0 s. */
    void rackSeqKeysAndPad()
    {
        track (0).setName ("Keys");
        track (1).setName ("Pad");
        addWave (0, 0.0, 4.0);
        addWave (1, 0.0, 4.0);
    }

    /** Sends one request the way the brain's reader hands it on, and answers its reply. */
    juce::var rackSeqSend (const juce::String& key, const juce::String& args)
    {
        auto answer = std::make_shared<juce::var>();
        auto answered = std::make_shared<bool> (false);
        dawcore::brainentry::answer (*session, key, juce::JSON::parse (args), 0, -1, [answer, answered] (const juce::var& reply)
        {
            *answer = reply;
            *answered = true;
        });
        EXPECT_TRUE (qtest::pumpUntil ([answered] { return *answered; }, 20000)) << key << " " << args;
        return *answer;
    }

    /** Lets the posted graph rebuilds run: the playback has caught up with the edit. */
    void rackSeqSettle()
    {
        EXPECT_TRUE (qtest::pumpUntil ([this]
        {
            auto* context = edit().getTransport().getCurrentPlaybackContext();
            return context == nullptr || ! context->isRestartPending();
        }, 5000));
    }

    /** A fresh session on an empty "Song" with its playback graph: the commands' rebuilds
        reach it as they reach a shown session's. */
    void rackSeqFreshSession()
    {
        session.reset();
        folder.deleteRecursively();
        session = dawcore::Session::open (*engine, folder, hostForSession());
        ASSERT_NE (session, nullptr);
        ASSERT_NE (session->edit(), nullptr);
        edit().getTransport().ensureContextAllocated (true);
        ASSERT_NE (edit().getTransport().getCurrentPlaybackContext(), nullptr);
    }
};

TEST_F (CoreRackSequence, ARackUndoneDeletedOrUngroupedBeforeTheNextTempoChangeLeavesThePlaybackRunning)
{
    struct Case { const char* name; RackSeqSteps steps; };
    const Case cases[] = {
        { "undo the tempo and the rack", { { "rack.create", R"({"track": "Pad"})" }, { "tempo.set", R"({"bpm": 130})" },
                                           { "edit.undo", "{}" }, { "edit.undo", "{}" }, { "tempo.set", R"({"bpm": 100})" } } },
        { "delete the rack's track", { { "rack.create", R"({"track": "Pad"})" }, { "tempo.set", R"({"bpm": 130})" },
                                       { "track.delete", R"({"track": "Pad"})" }, { "tempo.set", R"({"bpm": 100})" } } },
        { "ungroup the rack", { { "rack.create", R"({"track": "Pad"})" }, { "tempo.set", R"({"bpm": 130})" },
                                { "rack.ungroup", R"({"track": "Pad"})" }, { "tempo.set", R"({"bpm": 100})" } } },
        { "freeze another track", { { "rack.create", R"({"track": "Pad"})" }, { "tempo.set", R"({"bpm": 130})" },
                                    { "track.delete", R"({"track": "Pad"})" }, { "track.freeze", R"({"track": "Keys", "on": true})" },
                                    { "tempo.set", R"({"bpm": 100})" } } },
        { "a macro mapped, then undo all", { { "rack.create", R"({"track": "Pad"})" }, { "rack.device_add", R"({"track": "Pad", "device": "eq"})" },
                                             { "rack.macro_add", R"({"track": "Pad", "name": "Tone"})" }, { "tempo.set", R"({"bpm": 130})" },
                                             { "edit.undo", "{}" }, { "edit.undo", "{}" }, { "edit.undo", "{}" }, { "edit.undo", "{}" },
                                             { "tempo.set", R"({"bpm": 100})" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rackSeqFreshSession();
        setTrackCount (2);
        rackSeqKeysAndPad();
        rackSeqSettle();

        for (const auto& [key, args] : c.steps)
        {
            const auto reply = rackSeqSend (key, args);
            ASSERT_TRUE (reply.isObject()) << key;
            EXPECT_TRUE ((bool) reply["ok"]) << key << " " << args << ": " << juce::JSON::toString (reply, true);
            rackSeqSettle();
        }

        // The playback keeps up with the edit: the last tempo is the one it plays.
        EXPECT_TRUE (qtest::pumpUntil ([this]
        {
            auto* context = edit().getTransport().getCurrentPlaybackContext();
            return context == nullptr || ! context->isRestartPending();
        }, 5000));
        EXPECT_DOUBLE_EQ (edit().tempoSequence.getTempo (0)->getBpm(), 100.0);
        ASSERT_TRUE (session->save());
    }
}

namespace
{
/** One command of a seeded series: a rack, macro, modifier, freeze, tempo, track or undo
    command on a track of the edit, its arguments drawn from the seed. */
struct RackSeqCommand
{
    juce::String key;
    juce::var args;
};

class RackSeqDraw
{
public:
    explicit RackSeqDraw (unsigned seed) : random (seed) {}

    int pick (int n)                { return (int) (random() % (unsigned) std::max (n, 1)); }
    double seconds (double top)     { return std::round (std::uniform_real_distribution<double> (0.0, top) (random) * 100.0) / 100.0; }

    /** A command on one of the tracks (at least one is given). */
    RackSeqCommand next (const juce::StringArray& tracks, int step)
    {
        static const char* const kinds[] = {
            "rack.create", "rack.create", "rack.macro_add", "rack.macro_set", "rack.macro_map", "rack.device_add",
            "rack.chain_add", "rack.rename", "rack.ungroup", "device.add", "modifier.add", "modifier.clear",
            "automation.write", "track.freeze", "track.freeze", "tempo.set", "tempo.set", "edit.undo", "edit.undo",
            "edit.undo", "edit.redo", "track.delete", "track.add_blank", "track.duplicate", "track.rename"
        };

        const auto name = tracks[pick (tracks.size())];
        const juce::String key = kinds[pick ((int) std::size (kinds))];
        auto* o = new juce::DynamicObject();
        juce::var args (o);

        if (key != "tempo.set" && ! key.startsWith ("edit.") && key != "track.add_blank")
            o->setProperty ("track", name);

        if (key == "rack.create" && pick (2) == 0)
            o->setProperty ("name", "Rack " + juce::String (step));
        else if (key == "rack.macro_add")
            o->setProperty ("name", "Macro " + juce::String (step));
        else if (key == "rack.macro_set")
        {
            o->setProperty ("macro", pick (8));
            o->setProperty ("value", pick (101) / 100.0);
        }
        else if (key == "rack.macro_map")
        {
            o->setProperty ("macro", pick (8));
            o->setProperty ("chain", 0);
            o->setProperty ("target", "comp.threshold_db");
            o->setProperty ("min", pick (50) / 100.0);
            o->setProperty ("max", 0.5 + pick (50) / 100.0);
        }
        else if (key == "rack.device_add")
            o->setProperty ("device", pick (2) == 0 ? "comp" : "eq");
        else if (key == "rack.rename")
            o->setProperty ("name", "Rack " + juce::String (step));
        else if (key == "device.add")
            o->setProperty ("type", pick (2) == 0 ? "comp" : "eq");
        else if (key == "modifier.add")
        {
            o->setProperty ("target", "comp.threshold_db");
            o->setProperty ("type", pick (2) == 0 ? "lfo" : "random");
            o->setProperty ("depth", pick (100) / 100.0);
        }
        else if (key == "automation.write")
        {
            juce::Array<juce::var> points;
            for (int i = 0, n = 1 + pick (3); i < n; ++i)
            {
                auto* p = new juce::DynamicObject();
                p->setProperty ("t_s", seconds (8.0));
                p->setProperty ("value", pick (2) == 0 ? -(double) pick (40) : (double) pick (101) / 100.0);
                points.add (juce::var (p));
            }
            o->setProperty ("target", pick (2) == 0 ? "comp.threshold_db" : "pan");
            o->setProperty ("points", points);
        }
        else if (key == "track.freeze")
            o->setProperty ("on", pick (3) != 0);
        else if (key == "tempo.set")
            o->setProperty ("bpm", 60 + pick (120));
        else if (key == "track.add_blank")
            o->setProperty ("name", "Lane " + juce::String (step));
        else if (key == "track.rename")
            o->setProperty ("name", "Lane " + juce::String (step));

        return { key, args };
    }

private:
    std::mt19937 random;
};
}

class CoreRackSequenceSeries : public CoreRackSequence
{
protected:
    void runSeries (unsigned first, unsigned last);

    juce::StringArray rackSeqTrackNames()
    {
        juce::StringArray names;
        for (auto* t : te::getAudioTracks (edit()))
            names.add (t->getName());
        return names;
    }

    /** What a command that answered ok must have done, seen in the edit right after it. */
    void rackSeqExpectEffect (const RackSeqCommand& command, const juce::StringArray& tracksBefore, int racksBefore,
                              const juce::StringArray& sent)
    {
        const auto tracks = rackSeqTrackNames();
        const auto name = command.args["name"].toString();
        const auto trail = sent.joinIntoString ("\n");

        if (command.key == "track.add_blank")
        {
            EXPECT_EQ (tracks.size(), tracksBefore.size() + 1) << trail;
        }
        else if (command.key == "track.duplicate")
        {
            EXPECT_EQ (tracks.size(), tracksBefore.size() + 1) << trail;
        }
        else if (command.key == "track.delete")
        {
            EXPECT_EQ (tracks.size(), tracksBefore.size() - 1) << trail;
            EXPECT_FALSE (tracks.contains (command.args["track"].toString())) << trail;
        }
        else if (command.key == "track.rename")
        {
            EXPECT_TRUE (tracks.contains (name)) << trail;
            EXPECT_EQ (tracks.size(), tracksBefore.size()) << trail;
        }
        else if (command.key == "tempo.set")
        {
            EXPECT_DOUBLE_EQ (edit().tempoSequence.getTempo (0)->getBpm(), (double) command.args["bpm"]) << trail;
        }
        else if (command.key == "rack.create")
        {
            EXPECT_EQ (edit().getRackList().size(), racksBefore + 1) << trail;
        }
    }

    /** The snapshot without what changes from one build to the next or lives with the
        window rather than in the saved project (its number, the clock, the playhead, the
        open projects and chat sessions, the selection, the undo history). */
    static juce::String rackSeqLasting (juce::var snapshot)
    {
        if (auto* o = snapshot.getDynamicObject())
            for (auto* key : { "seq", "snapshot_seq", "time", "now_ms", "playhead_s", "open_projects", "sessions", "session_wait",
                               "mix_sum", "undo", "selection" })
                o->removeProperty (key);

        // A key the brain detected arrives when its analysis of the stems answers, which the
        // reopened window asks for again: what the project holds is a key the user set.
        if (auto* o = snapshot.getDynamicObject())
            if (auto* key = o->getProperty ("key").getDynamicObject(); key != nullptr && key->getProperty ("source") != "set")
                o->removeProperty ("key");

        // The library lists the stems of the tracks' audio as the project opens (as the session
        // window opens it): what it lists after a reopening is the opening's, not the edit's.
        if (auto* o = snapshot.getDynamicObject())
            o->removeProperty ("library");

        // Numbers to nine places, as the edit file keeps a time to fifteen digits; on lines of
        // their own, so that a difference shows as one.
        rackSeqRound (snapshot);
        return juce::JSON::toString (snapshot, false);
    }

    static void rackSeqRound (juce::var& v)
    {
        if (v.isDouble())
            v = std::round ((double) v * 1.0e9) / 1.0e9;
        else if (auto* array = v.getArray())
            for (auto& item : *array)
                rackSeqRound (item);
        else if (auto* object = v.getDynamicObject())
            for (int i = 0; i < object->getProperties().size(); ++i)
                rackSeqRound (*object->getProperties().getVarPointerAt (i));
    }
};

/** The seeded series are run in three parts of ten, each well inside a test's time on a
    small machine. */
void CoreRackSequenceSeries::runSeries (unsigned first, unsigned last)
{
    // The series are fixed, so a failure comes back on every run; QUORVEL_SEQUENCE_SEED runs
    // one other (in the first part only).
    std::vector<unsigned> seeds;
    if (auto chosen = juce::SystemStats::getEnvironmentVariable ("QUORVEL_SEQUENCE_SEED", {}); chosen.isNotEmpty())
    {
        if (first == 1)
            seeds.push_back ((unsigned) chosen.getLargeIntValue());
    }
    else
    {
        for (unsigned s = first; s <= last; ++s)
            seeds.push_back (s * 7919u);
    }

    std::map<juce::String, int> done;   // commands that succeeded, by key, over every series

    for (auto seed : seeds)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed) + " (QUORVEL_SEQUENCE_SEED runs it alone)");
        rackSeqFreshSession();
        setTrackCount (2);
        rackSeqKeysAndPad();

        RackSeqDraw draw (seed);
        juce::StringArray sent;
        int succeeded = 0;

        for (int step = 0; step < 300; ++step)
        {
            juce::StringArray tracks;
            for (auto* t : te::getAudioTracks (edit()))
                if (t->getName() != "master" && ! t->getName().containsChar (':'))
                    tracks.add (t->getName());

            auto command = tracks.isEmpty() ? RackSeqCommand { "track.add_blank", juce::JSON::parse (R"({"name": "Spare"})") }
                                            : draw.next (tracks, step);

            // A handful of tracks is enough to meet every case; the series keeps to it.
            if ((command.key == "track.add_blank" || command.key == "track.duplicate") && tracks.size() >= 4)
                continue;

            const auto argText = juce::JSON::toString (command.args, true);
            sent.add (command.key + " " + argText);
            const auto tracksBefore = rackSeqTrackNames();
            const auto racksBeforeStep = edit().getRackList().size();
            const auto reply = rackSeqSend (command.key, argText);
            ASSERT_TRUE (reply.isObject()) << "step " << step << " was not answered:\n" << sent.joinIntoString ("\n");
            if ((bool) reply.getProperty ("ok", false))
            {
                ++succeeded;
                ++done[command.key];
                rackSeqExpectEffect (command, tracksBefore, racksBeforeStep, sent);
            }
            else
            {
                // A refusal names why.
                EXPECT_TRUE (reply["error"].toString().trim().length() > 8)
                    << command.key << " " << argText << " was refused without a reason: " << juce::JSON::toString (reply, true);
            }

            // The graph is rebuilt on the message loop: now and then it catches up between commands.
            if (draw.pick (4) == 0)
                rackSeqSettle();
        }

        EXPECT_GT (succeeded, sent.size() / 2) << "most commands of the series are ones that edit";

        juce::StringArray before;
        for (auto* t : te::getAudioTracks (edit()))
            before.add (t->getName());
        const auto racksBefore = edit().getRackList().size();
        const auto snapshotBefore = rackSeqLasting (session->snapshot());

        ASSERT_TRUE (session->save()) << sent.joinIntoString ("\n");
        session.reset();
        host.lines.clear();
        session = dawcore::Session::open (*engine, folder, hostForSession());
        ASSERT_NE (session, nullptr);
        ASSERT_NE (session->edit(), nullptr) << sent.joinIntoString ("\n");
        // The reopened edit holds the saved tracks; when it does not, what the session said as
        // it opened (a file it could not read, one set aside) and what the folder holds tell why.
        const bool reopened = te::getAudioTracks (edit()).size() == before.size();
        juce::StringArray held;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
            held.add (f.getFileName() + " (" + juce::String (f.getSize()) + " bytes)");
        EXPECT_TRUE (reopened) << "the reopened project shows " << te::getAudioTracks (edit()).size() << " of " << before.size()
                               << " tracks; the session said \"" << host.lines.joinIntoString (" / ") << "\"; the folder holds "
                               << held.joinIntoString (", ");

        juce::StringArray after;
        for (auto* t : te::getAudioTracks (edit()))
            after.add (t->getName());

        EXPECT_EQ (after.joinIntoString ("|"), before.joinIntoString ("|")) << sent.joinIntoString ("\n");
        EXPECT_EQ (edit().getRackList().size(), racksBefore);

        // The reopened project is the one that was saved, whole, as the engineer sees it.
        EXPECT_EQ (rackSeqLasting (session->snapshot()), snapshotBefore) << sent.joinIntoString ("\n");
    }

    // The series meet what they are for: racks made, mapped, ungrouped; macros and
    // modifiers; freezes, tempo changes and undo.
    juce::StringArray counts;
    for (auto& [key, n] : done)
        counts.add (key + " " + juce::String (n));
    if (seeds.size() > 1)
        for (auto* key : { "rack.create", "rack.macro_add", "rack.macro_set", "rack.macro_map", "rack.ungroup",
                           "modifier.add", "track.freeze", "tempo.set", "edit.undo", "edit.redo", "track.delete" })
            EXPECT_GT (done[key], 0) << key << ": " << counts.joinIntoString (", ");
    std::cout << "[series] " << counts.joinIntoString (", ") << std::endl;
}

TEST_F (CoreRackSequenceSeries, SeededSeriesOneToTenOfRackMacroModifierFreezeAndUndoCommandsRunThroughAndTheirSavedEditsOpenAgain)
{
    runSeries (1, 10);
}

TEST_F (CoreRackSequenceSeries, SeededSeriesElevenToTwentyRunThroughAndTheirSavedEditsOpenAgain)
{
    runSeries (11, 20);
}

TEST_F (CoreRackSequenceSeries, SeededSeriesTwentyOneToThirtyRunThroughAndTheirSavedEditsOpenAgain)
{
    runSeries (21, 30);
}
