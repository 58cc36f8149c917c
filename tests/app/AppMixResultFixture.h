#pragma once

#include "tests/support/RenderedAudio.h"
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/AudioGen.h"
#include "tests/support/MessageLoop.h"

#include <thread>

/** A session window on a folder of stems (one sine file per stem, each a track with its
    chain node) talking to the real stand-in brain, with the mix result handed in as the
    errands and command requests hand it, and the mix rendered to check what is heard. */
class AppMixResultStemsTest : public AppStandInBrainTest
{
protected:
    static constexpr double rate = 44100.0;

    /** Opens the window on a folder holding one 440 Hz sine file per stem. */
    void openWith (const juce::StringArray& stems, double seconds = 1.0)
    {
        folder = folderInHome ("Song");

        for (const auto& stem : stems)
            ASSERT_TRUE (qtest::audio::write (folder.getChildFile (stem + ".wav"), qtest::audio::sine (440.0, 0.5f, seconds, rate),
                                              rate, 32));

        w = std::make_unique<DawComponent> (folder);
        ASSERT_TRUE (qtest::pumpUntil ([&] { return w->getEdit() != nullptr && (int) w->trackedNodes.size() > stems.size(); }, 10000));
        ASSERT_TRUE (qtest::pumpUntil ([&] { return w->armed; }, 10000)) << "the posted load settled";
    }

    /** Runs the message loop until what was posted before (and what that posted in turn) ran. */
    static void mixPostedRan()
    {
        for (int round = 0; round < 2; ++round)
            ASSERT_TRUE (qtest::runOnMessageThread ([] {}));
    }

    static juce::var parsed (const juce::String& json)     { return juce::JSON::parse (json); }

    /** Hands the result in from the message thread and lets the posted half run. */
    void apply (const juce::var& result, bool resync = false, bool commandRequest = false, const juce::String& summary = {},
                int turn = 0, const juce::String& label = {})
    {
        const int before = w->mixResultsApplied;
        w->applyChainsAndReadout (result, summary, resync, commandRequest, turn, label);
        ASSERT_TRUE (qtest::pumpUntil ([&] { return w->mixResultsApplied > before; }, 5000));
        mixPostedRan();
    }

    void apply (const char* json, bool resync = false)    { apply (parsed (juce::String::fromUTF8 (json)), resync); }

    tracktion::engine::AudioTrack& track (const juce::String& name)
    {
        auto* t = w->trackByExactName (name);
        EXPECT_NE (t, nullptr) << name;
        return *t;
    }

    /** The co-edits waiting that start with the prefix. */
    juce::StringArray queuedStartingWith (const juce::String& prefix)
    {
        juce::StringArray found;

        for (const auto& url : w->queuedCoedits())
            if (url.startsWith (prefix))
                found.add (url);

        return found;
    }

    /** Lets posted work settle, then empties the co-edit queue. */
    void clearQueue()
    {
        mixPostedRan();
        juce::var taken (new juce::DynamicObject());
        w->takeRenamesAndCoeditsInto (taken);
    }

    /** Runs the call on a thread of its own, as the errand thread would, pumping meanwhile. */
    void offTheMessageThread (std::function<void()> call)
    {
        std::atomic<bool> done { false };
        std::thread t ([&] { call(); done = true; });
        qtest::pumpUntil ([&] { return done.load(); }, 30000);
        t.join();
    }

    /** Every co-edit string the stand-in received, in order, from its line `from` on. */
    juce::StringArray coeditsReceived (int from = 0)
    {
        juce::StringArray urls;
        const auto lines = qtest::standInReceived (record);

        for (int i = from; i < lines.size(); ++i)
            if (const auto& line = lines.getReference (i); line["method"].toString() == "coedit")
                if (auto* entries = line["params"]["urls"].getArray())
                    for (const auto& e : *entries)
                        if (e.isString())
                            urls.add (e.toString());
                        else if (e["change"].isString())        // a routing change, as the queue writes it
                            urls.add (juce::JSON::toString (e, true));
                        else if (auto* inner = e["urls"].getArray())
                            for (const auto& u : *inner)
                                urls.add (u.isString() ? u.toString() : juce::JSON::toString (u, true));

        return urls;
    }

    /** The whole mix (without the master's devices) over its first seconds. */
    juce::AudioBuffer<float> renderMix (double seconds)
    {
        return qtest::renderedAudio (*w->getEdit(), nullptr, 0.0, seconds, home().getChildFile ("mix.wav"), rate);
    }

    juce::File folder;
};
