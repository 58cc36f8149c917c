// The edit snapshot's one builder (Session::snapshot): what the session holds is in it whatever
// shows the session (the deck's capture and playback, the selection and the focus's arm, the
// projects, the chat sessions, the key and the lists the assistant may pick from), and a host
// adds only its views (SessionHost::snapshotViews, openProjects, viewChoices); the synth presets'
// listing (the user's first, at most 96). The window's
// build is compared with a headless one in tests/app/AppSnapshotWindowTests.cpp.
#include "daw/core/SessionHost.h"
#include "daw/core/SnapshotParts.h"
#include "daw/core/SnapshotPush.h"
#include "daw/core/SnapshotViews.h"
#include "daw/instruments/SynthPresets.h"
#include "tests/support/CoreSessionFixture.h"

#include "engine/model/launcher/SceneList.h"

namespace core_session_snapshot_tests
{
    /** A host whose views add a focus, the computer keyboard, the tempo lane and a face's view,
        lists two projects and has view choices, while `showing`. */
    struct ViewingHost : qtest::KeepingHost
    {
        void snapshotViews (dawcore::SnapshotViews& views) override
        {
            if (! showing)
                return;

            views.selection.focusedTrack = "Audio 2";
            views.selection.trackFocus = true;
            views.computerKeyboard = juce::JSON::parse (R"({"on": true, "octave": 1})");
            views.tempoLaneOpen = true;
            views.timeRulerHidden = true;
        }

        juce::var openProjects() const override
        {
            if (! showing)
                return {};

            return juce::JSON::parse (R"([{"dir": "/a/One", "name": "One", "focused": false},
                                          {"dir": "/a/Two", "name": "Two", "focused": true}])");
        }

        juce::var viewChoices() const override
        {
            return showing ? juce::JSON::parse (R"({"mixer_open": true, "dock_open": false})") : juce::var();
        }

        bool showing = false;
    };

    class CoreSessionSnapshot : public qtest::SessionTestWith<ViewingHost>
    {
    protected:
        void SetUp() override
        {
            SessionTestWith::SetUp();
            setTrackCount (2);
        }

        /** The snapshot's top-level keys, in their order. */
        static juce::StringArray keys (const juce::var& snapshot)
        {
            juce::StringArray out;

            if (auto* obj = snapshot.getDynamicObject())
                for (const auto& property : obj->getProperties())
                    out.add (property.name.toString());

            return out;
        }
    };
}

using namespace core_session_snapshot_tests;

TEST_F (CoreSessionSnapshot, WhatTheSessionHoldsIsInItsOwnSnapshot)
{
    // The deck's capture and playback, the selection and the track the focus armed are the
    // session's: a session on its own reports them as the window does.
    edit().getSceneList().ensureNumberOfScenes (2);
    session->deck().capture = true;
    session->deck().playback = true;
    session->selection().selected = juce::StringArray ("Audio 1");
    session->recordArms().implicitArmTrack = "Audio 2";
    session->turnInputs().chatSessionId = "talk-1";
    session->rackPresetNames() = juce::StringArray { "Bus Glue", "Wide Verb" };

    const auto snapshot = session->snapshot();

    EXPECT_EQ (snapshot["launcher_capture"], juce::var (true)) << "the edit has its scenes";
    EXPECT_EQ (snapshot["transport"]["session_mode"], juce::var (true));
    EXPECT_EQ (juce::JSON::toString (snapshot["selection"]["tracks"], true), R"(["Audio 1"])");
    EXPECT_FALSE (snapshot["selection"].hasProperty ("focused_track")) << "the focus is the views'";

    // The projects: a host that lists none leaves the session's own, focused.
    ASSERT_EQ (snapshot["projects"].size(), 1);
    EXPECT_EQ (snapshot["projects"][0]["dir"].toString(), folder.getFullPathName());
    EXPECT_EQ (snapshot["projects"][0]["name"].toString(), "Song");
    EXPECT_EQ (snapshot["projects"][0]["focused"], juce::var (true));

    EXPECT_EQ (snapshot["chat_sessions"]["active_id"].toString(), "talk-1");
    EXPECT_TRUE (snapshot["chat_sessions"]["list"].isArray());
    EXPECT_EQ (snapshot["key"]["source"].toString(), "none");
    EXPECT_TRUE (snapshot["synth_presets"]["list"].isArray());
    EXPECT_TRUE (snapshot.hasProperty ("sample_packs"));
    EXPECT_EQ (juce::JSON::toString (snapshot["rack_presets"], true), R"(["Bus Glue", "Wide Verb"])");
    EXPECT_TRUE (snapshot["osc"].hasProperty ("listening"));

    // Nothing of a view: no views' choices, no command states, no focus, no keyboard.
    for (const auto* key : { "mixer_open", "computer_keyboard", "tempo_lane_open", "time_ruler_hidden" })
        EXPECT_FALSE (snapshot.hasProperty (key)) << key;

}

TEST_F (CoreSessionSnapshot, AHostAddsOnlyItsViewsAndTheModelStaysTheSame)
{
    session->selection().selected = juce::StringArray ("Audio 1");
    const auto alone = session->snapshot();

    host.showing = true;
    const auto shown = session->snapshot();

    // The views' parts come in where the builder puts them.
    EXPECT_EQ (shown["selection"]["focused_track"].toString(), "Audio 2");
    EXPECT_EQ (shown["selection"]["track_focus"], juce::var (true));
    EXPECT_EQ (shown["computer_keyboard"]["octave"], juce::var (1));
    EXPECT_EQ (shown["tempo_lane_open"], juce::var (true));
    EXPECT_EQ (shown["time_ruler_hidden"], juce::var (true));
    EXPECT_EQ (shown["mixer_open"], juce::var (true));
    EXPECT_EQ (shown["dock_open"], juce::var (false));
    ASSERT_EQ (shown["projects"].size(), 2);
    EXPECT_EQ (shown["projects"][1]["name"].toString(), "Two");

    // Every other part is the same, in the same order.
    const juce::StringArray viewKeys { "selection", "computer_keyboard", "tempo_lane_open", "time_ruler_hidden",
                                       "mixer_open", "dock_open", "projects" };
    auto modelKeys = [&viewKeys] (const juce::var& snapshot)
    {
        juce::StringArray out;

        for (const auto& k : keys (snapshot))
            if (! viewKeys.contains (k))
                out.add (k);

        return out;
    };

    EXPECT_EQ (modelKeys (alone).joinIntoString (","), modelKeys (shown).joinIntoString (","));

    for (const auto& key : modelKeys (alone))
        EXPECT_EQ (juce::JSON::toString (alone[juce::Identifier (key)]), juce::JSON::toString (shown[juce::Identifier (key)])) << key;
}

TEST_F (CoreSessionSnapshot, TheMixSumGoesWithAFreshBuildAndTheStampWithEveryBuild)
{
    auto& sum = session->mixSum();
    sum.valid = true;
    sum.db = -2.95;   // -29.5 tenths rounds away from zero to -30: -3.0
    sum.loss = true;

    const auto fresh = dawcore::snapshotpush::sessionBuild (*session, true);
    const auto quiet = dawcore::snapshotpush::sessionBuild (*session, false);

    ASSERT_TRUE (fresh["master"].isObject());
    EXPECT_EQ (fresh["master"]["tracks_sum_db"], juce::var (-3.0));
    EXPECT_EQ (fresh["master"]["tracks_cancel"], juce::var (true));
    EXPECT_FALSE (quiet["master"].hasProperty ("tracks_sum_db")) << "a clock's quiet-time build has no mix sum";

    sum.valid = false;
    EXPECT_FALSE (session->snapshot (true)["master"].hasProperty ("tracks_sum_db"));

    // Each build takes the next seq from the session's counter.
    EXPECT_EQ ((int) quiet["seq"], (int) fresh["seq"] + 1);
    EXPECT_EQ ((int) quiet["seq"], session->brainLink().snapshotSeq);
}

TEST_F (CoreSessionSnapshot, EachAppenderLeavesANonObjectAlone)
{
    namespace parts = dawcore::snapshotparts;
    juce::var notAnObject ("x");
    session->deck().pending = true;
    session->mixSum().valid = true;
    parts::appendDeckWait (*session, notAnObject);
    parts::appendOpenProjects (*session, notAnObject);
    parts::appendChatSessions (*session, notAnObject);
    parts::appendChoices (*session, notAnObject);
    parts::appendMixSum (*session, notAnObject);
    int seq = session->brainLink().snapshotSeq;
    const int before = seq;
    parts::stamp (*session, notAnObject, seq);
    EXPECT_EQ (notAnObject.toString(), "x");
    EXPECT_EQ (seq, before);
}

TEST_F (CoreSessionSnapshot, TheRackPresetsAreReadOnceAndAgainAfterASave)
{
    session->rackPresetNames() = juce::StringArray { "Only Cached" };
    EXPECT_EQ (juce::JSON::toString (session->snapshot()["rack_presets"], true), R"(["Only Cached"])");

    // A saved preset makes the next build read the presets from disk again.
    ok ("rack.create", R"({"track": "Audio 1", "name": "Glue"})");
    const auto saved = run ("rack.preset_save", R"({"rack": "Glue", "name": "Kept Rack"})");
    ASSERT_TRUE ((bool) saved["ok"]) << juce::JSON::toString (saved, true);
    EXPECT_FALSE (session->rackPresetNames().has_value());
    EXPECT_EQ (host.presetChanges, 1);

    const auto listed = session->snapshot()["rack_presets"];
    EXPECT_TRUE (juce::JSON::toString (listed).contains ("Kept Rack")) << juce::JSON::toString (listed);
    EXPECT_FALSE (juce::JSON::toString (listed).contains ("Only Cached"));
}

TEST_F (CoreSessionSnapshot, SynthPresetsListTheUsersThenTheFactorysAtMost96)
{
    // The factory bank alone, then with as many of the user's presets beside it as make the
    // whole 96 and 97: the user's come first, by category and name.
    const auto factory = (int) vessompresets::factory().size();
    ASSERT_GT (factory, 0);
    ASSERT_LT (factory, 96);
    const auto kept = vessompresets::cached().refs;

    for (int whole : { factory, 96, 97 })
    {
        auto& refs = vessompresets::cached().refs;
        refs.clear();

        for (int i = 0; i < whole - factory; ++i)
        {
            vessompresets::Ref ref;
            ref.user = true;
            ref.category = "BASS";
            ref.name = "p" + juce::String (i);
            refs.add (ref);
        }

        const auto presets = session->snapshot()["synth_presets"];
        ASSERT_EQ (presets["list"].size(), std::min (whole, 96)) << whole;
        EXPECT_EQ (presets["list"][0].toString(), whole > factory ? juce::String ("BASS/p0")
                                                                  : juce::String (vessompresets::factory().front().name));
        EXPECT_EQ (presets["list"][whole - factory].toString(), juce::String (vessompresets::factory().front().name)) << whole;
        EXPECT_EQ (presets.hasProperty ("total"), whole == 97);
        if (whole == 97)
            EXPECT_EQ (presets["total"], juce::var (97));
    }

    vessompresets::cached().refs = kept;
}
