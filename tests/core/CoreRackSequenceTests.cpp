// Rack, tempo, undo, delete and freeze commands sent through the brain's command entry one
// after the other, on a session with no window whose playback graph is built: the short
// sequences that once ended with the playback graph freeing a rack's macros after the rack
// had gone.
#include "daw/core/brain/BrainEntry.h"
#include "tests/support/CoreClipFixture.h"

#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "engine/model/racks/RackTypeList.h"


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
