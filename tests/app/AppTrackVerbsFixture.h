#pragma once

#include "tests/app/AppRoutingFixture.h"
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/MessageLoop.h"

#include "daw/session/DawTurnState.h"

/** A window on the three-lane song (Kick, Snare, Vox) beside the stand-in brain, for the
    lane verbs: the lane order, the master's level and a way to keep the errand worker busy
    so that what waits for it can be read. */
class AppTrackVerbsTest : public AppStandInBrainTest
{
protected:
    app_routing::Song song;

    void SetUp() override
    {
        AppStandInBrainTest::SetUp();
        // A brain request the tests can keep the errand worker busy on (holdErrands) until they
        // let it go (releaseErrands).
        auto methods = std::make_unique<juce::DynamicObject>();
        auto peek = std::make_unique<juce::DynamicObject>();
        peek->setProperty ("hold_until_file", releaseFile().getFullPathName());
        methods->setProperty ("project_peek", peek.release());
        auto plan = std::make_unique<juce::DynamicObject>();
        plan->setProperty ("methods", methods.release());
        ASSERT_TRUE (script.replaceWithText (juce::JSON::toString (juce::var (plan.release()))));
        song.make (folderInHome ("Song"), folderInHome ("audio"));
    }

    void TearDown() override
    {
        releaseErrands();

        if (song.w != nullptr)
            qtest::pumpUntil ([this] { return ! song.w->runThread.isThreadRunning(); }, 20000);

        song.w.reset();
        AppStandInBrainTest::TearDown();
    }

    DawComponent& window() { return *song.w; }

    juce::StringArray laneOrder()
    {
        juce::StringArray names;
        for (auto* t : tracktion::engine::getAudioTracks (song.edit()))
            names.add (t->getName());
        return names;
    }

    /** The mean of the master's left channel over its second 50 ms. */
    float masterLevel()
    {
        const auto out = render_graph_test::render (song.edit(), 4800);
        double sum = 0;
        for (int i = 2400; i < 4800; ++i)
            sum += out.getSample (0, i);
        return (float) (sum / 2400.0);
    }

    juce::var runAsAgent (const char* key, const juce::String& args = "{}")
    {
        dawsession::agentTurnActiveFlag() = true;
        const auto reply = song.run (key, args);
        dawsession::agentTurnActiveFlag() = false;
        return reply;
    }

    /** Keeps the errand worker on a slow brain request for about 4 s, so that the jobs
        queued meanwhile stay in their queues. */
    /** The file whose making lets a held errand go. */
    juce::File releaseFile()  { return folderInHome ("hold").getChildFile ("release-errands"); }

    /** Keeps the errand worker busy on a brain request until `releaseErrands`. */
    void holdErrands (DawComponent& w)
    {
        releaseFile().deleteFile();
        w.peekDir = folderInHome ("elsewhere").getFullPathName();
        const int asked = received ("project_peek").size();
        ASSERT_TRUE (w.startAction ("project_peek"));
        // The errand first catches the brain up (what it missed, renames among them), then
        // asks: once the brain has the question, the errand is held and has caught up.
        ASSERT_TRUE (qtest::pumpUntil ([this, asked] { return received ("project_peek").size() > asked; }, 20000))
            << "the held errand never reached the brain";
    }

    void releaseErrands()  { releaseFile().create(); }

    /** The registrations waiting, one line each: path, stem, bus, source, optional. */
    juce::StringArray waitingRegistrations (DawComponent& w)
    {
        const juce::ScopedLock sl (w.registerLock);
        return w.registerQueue;
    }

    /** The requests of that method the stand-in brain received, their params in order. */
    juce::Array<juce::var> received (const juce::String& method)
    {
        juce::Array<juce::var> params;
        for (const auto& line : qtest::standInReceived (record))
            if (line["method"].toString() == method)
                params.add (line["params"]);
        return params;
    }
};
