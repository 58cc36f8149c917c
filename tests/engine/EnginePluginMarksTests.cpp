// Per-thread marks of the hosted plug-in being called, and the name buffers a crash
// reporter reads from a signal handler.
#include "engine/io/PluginMarks.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginManager.h"
#include "tests/support/GtestFixtures.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>

namespace te = tracktion::engine;

namespace plugin_marks_tests
{
    /** Stands for a hosted plug-in: a plug-in with marks, named by its tree. */
    struct TestHostedPlugin : public te::Plugin, public te::PluginMarks
    {
        // The type under which the class is registered with the plug-in manager; trackWithPlugin
        // writes the same text into the tree, which is how the edit comes to create this class.
        static constexpr const char* xmlTypeName = "qorTestHosted";
        // Plugin is listed before PluginMarks among the bases, so it is already constructed when
        // the marks receive a reference to it.
        explicit TestHostedPlugin (te::PluginCreationInfo info) : te::Plugin (info), te::PluginMarks (static_cast<te::Plugin&> (*this)) {}
        // Read from the tree at each call, so a test renames the plug-in by setting a property.
        juce::String getName() const override     { return state[te::IDs::name].toString(); }
        juce::String getPluginType() override     { return xmlTypeName; }
    };

    // Builds a track's tree with a single plug-in in it. The null undo managers keep this set-up
    // out of any undo history.
    inline juce::ValueTree trackWithPlugin (const juce::String& trackName, const juce::String& pluginName)
    {
        juce::ValueTree track (te::IDs::TRACK);
        track.setProperty (te::IDs::name, trackName, nullptr);
        track.appendChild (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, TestHostedPlugin::xmlTypeName, nullptr)
                                                            .setProperty (te::IDs::name, pluginName, nullptr), nullptr);
        return track;
    }

    // What a signal handler on the marked thread saw.
    char seenInHandler[te::PluginMarks::nameBufferSize];
    // Written inside the signal handler and read by the test afterwards.
    std::atomic<bool> handlerSawMark { false };

    // Sticks to reading the mark, an atomic store and a memcpy, since a handler may interrupt the
    // thread anywhere and must not allocate or lock.
    inline void readMarkInHandler (int)
    {
        unsigned long long id = 0;
        const char* name = nullptr;
        const char* track = nullptr;
        // The name pointer is used only on a true answer. The copy then takes the full size of
        // seenInHandler, so name has to point at a buffer at least that long, not merely at a
        // short string.
        handlerSawMark = te::PluginMarks::describeOnThisThread (id, name, track);
        if (handlerSawMark)
            std::memcpy (seenInHandler, name, sizeof (seenInHandler));
    }
}

using namespace plugin_marks_tests;

// An edit loaded from a tree with two tracks, "Drums" holding plug-in a and "Bass" holding plug-in
// b. No names are noted during set-up, so each test decides which plug-in has its names in the
// buffers.
class EnginePluginMarks : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelPluginMarks");
        // The type has to be known before the edit is created, or its plug-in trees would not
        // become TestHostedPlugin objects and the casts below would give null.
        engine->getPluginManager().createBuiltInType<TestHostedPlugin>();

        juce::ValueTree editState (te::IDs::EDIT);
        editState.appendChild (trackWithPlugin ("Drums", "Reverb A"), nullptr);
        editState.appendChild (trackWithPlugin ("Bass", "Synth B"), nullptr);
        edit = te::Edit::createEdit ({ *engine, editState, te::ProjectItemID (1, 1) });

        auto tracks = te::getAudioTracks (*edit);
        a = dynamic_cast<TestHostedPlugin*> (tracks[0]->pluginList[0]);
        b = dynamic_cast<TestHostedPlugin*> (tracks[1]->pluginList[0]);
    }

    void TearDown() override
    {
        // These references would otherwise keep the plug-ins alive after their edit and engine are
        // gone.
        a = nullptr;
        b = nullptr;
        edit.reset();
        engine.reset();
        TempHomeTest::TearDown();
    }

    std::unique_ptr<te::Engine> engine;
    std::unique_ptr<te::Edit> edit;
    juce::ReferenceCountedObjectPtr<TestHostedPlugin> a, b;
};

TEST_F (EnginePluginMarks, NamesFollowThePluginAndItsTrack)
{
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    // Only a is noted; b is left out on purpose and serves as the counterexample below.
    a->noteNamesForCrashReport();
    EXPECT_STREQ (a->getPluginNameForCrashReport(), "Reverb A");
    EXPECT_STREQ (a->getTrackNameForCrashReport(), "Drums");

    auto tracks = te::getAudioTracks (*edit);
    tracks[0]->setName ("Kit");
    EXPECT_STREQ (a->getTrackNameForCrashReport(), "Kit") << "a rename refreshes the buffer by itself";
    EXPECT_STREQ (b->getTrackNameForCrashReport(), "") << "a plug-in whose names were never noted stays empty";

    // Moving the plug-in to another track, then off every track.
    auto pluginState = a->state;
    // The local tree handle and the reference held in a keep both tree and plug-in alive while
    // they belong to no track.
    pluginState.getParent().removeChild (pluginState, nullptr);
    EXPECT_STREQ (a->getTrackNameForCrashReport(), "");
    tracks[1]->state.appendChild (pluginState, nullptr);
    EXPECT_STREQ (a->getTrackNameForCrashReport(), "Bass");
    tracks[1]->setName ("Low End");
    EXPECT_STREQ (a->getTrackNameForCrashReport(), "Low End");
    tracks[0]->setName ("Old Track");
    EXPECT_STREQ (a->getTrackNameForCrashReport(), "Low End") << "the old track is no longer followed";
}

TEST_F (EnginePluginMarks, LongNamesAreCutToWholeCharactersWithin159Bytes)
{
    // One name is given to both the plug-in and its track, with the text expected in each buffer.
    // The results differ when the track's character limit bites first: 100 é are cut to 64 on the
    // track (128 bytes, which fit) but to 79 for the plug-in. With 60 € neither character limit
    // applies, and both stop at 53, exactly 159 bytes.
    struct Case { juce::String name; juce::String plugin, track; };
    const auto times = [] (const char* utf8, int n) { return juce::String::repeatedString (juce::CharPointer_UTF8 (utf8), n); };
    // The edit keeps a plug-in's name to 128 characters and a track's to 64; within those the
    // bytes decide. "é" is two bytes: 79 of them (158 bytes) fit, an 80th would pass 159.
    // "€" is three: 53 fit. "🎹" is four: 39 fit.
    const Case cases[] = {
        { times ("a", 200), times ("a", 128), times ("a", 64) },
        { times ("\xc3\xa9", 100), times ("\xc3\xa9", 79), times ("\xc3\xa9", 64) },
        { times ("\xe2\x82\xac", 60), times ("\xe2\x82\xac", 53), times ("\xe2\x82\xac", 53) },
        { times ("\xf0\x9f\x8e\xb9", 64), times ("\xf0\x9f\x8e\xb9", 39), times ("\xf0\x9f\x8e\xb9", 39) },
        { "Short", "Short", "Short" },
    };

    for (auto& c : cases)
    {
        a->state.setProperty (te::IDs::name, c.name, nullptr);
        te::getAudioTracks (*edit)[0]->setName (c.name);
        // The same two buffers serve all the cases, so "Short" coming last also shows that nothing
        // of a longer name is left behind.
        a->noteNamesForCrashReport();
        EXPECT_EQ (juce::String::fromUTF8 (a->getPluginNameForCrashReport()), c.plugin);
        EXPECT_EQ (juce::String::fromUTF8 (a->getTrackNameForCrashReport()), c.track);
        EXPECT_LE (std::strlen (a->getPluginNameForCrashReport()), 159u);
        EXPECT_LE (std::strlen (a->getTrackNameForCrashReport()), 159u);
    }
}

TEST_F (EnginePluginMarks, MarksNestAndBelongToTheirThread)
{
    EXPECT_EQ (te::PluginMarks::onThisThread(), nullptr);
    // Keeps the two threads in step: 1 means the other thread has set its mark, 2 that this thread
    // has looked at its own and the other may finish.
    std::atomic<int> step { 0 };
    // Starts as a non-null value, so the null expected at the end can only have been written by
    // the other thread.
    const te::PluginMarks* otherSawAtStart = a.get();
    const te::PluginMarks* otherSawOwn = nullptr;
    const te::PluginMarks* mainSawWhileOtherMarked = nullptr;

    {
        te::PluginMarks::ScopedOnThisThread markA (*a);
        EXPECT_EQ (te::PluginMarks::onThisThread(), a.get());

        std::thread other ([&]
        {
            otherSawAtStart = te::PluginMarks::onThisThread();
            te::PluginMarks::ScopedOnThisThread markB (*b);
            otherSawOwn = te::PluginMarks::onThisThread();
            step = 1;
            // Holds markB open until the main thread has looked, so that both marks really exist
            // at the same time.
            while (step.load() != 2)
                std::this_thread::yield();
        });

        while (step.load() != 1)
            std::this_thread::yield();
        mainSawWhileOtherMarked = te::PluginMarks::onThisThread();
        step = 2;
        // The plain pointers the other thread wrote are checked only after this join, so they need
        // no atomics.
        other.join();

        {
            te::PluginMarks::ScopedOnThisThread markB (*b);
            EXPECT_EQ (te::PluginMarks::onThisThread(), b.get()) << "the inner mark wins";
        }
        EXPECT_EQ (te::PluginMarks::onThisThread(), a.get()) << "and the outer one comes back";
    }

    EXPECT_EQ (otherSawAtStart, nullptr);
    EXPECT_EQ (otherSawOwn, b.get());
    EXPECT_EQ (mainSawWhileOtherMarked, a.get());
    EXPECT_EQ (te::PluginMarks::onThisThread(), nullptr);
}

TEST_F (EnginePluginMarks, ASignalHandlerOnTheMarkedThreadNamesThePlugin)
{
    a->noteNamesForCrashReport();
    struct sigaction before {}, reader {};
    sigemptyset (&reader.sa_mask);
    reader.sa_handler = readMarkInHandler;
    sigaction (SIGUSR1, &reader, &before);

    // Set to the opposite of what is expected, so a handler that never ran would fail the check.
    handlerSawMark = true;
    // raise returns only after the handler has run on this same thread, so the result can be read
    // straight away.
    raise (SIGUSR1);
    EXPECT_FALSE (handlerSawMark.load()) << "no mark outside a scope";

    {
        te::PluginMarks::ScopedOnThisThread mark (*a);
        raise (SIGUSR1);
    }
    // The former handler is put back before the results are checked.
    sigaction (SIGUSR1, &before, nullptr);

    EXPECT_TRUE (handlerSawMark.load());
    EXPECT_STREQ (seenInHandler, "Reverb A");

    unsigned long long id = 0;
    const char* name = nullptr;
    const char* track = nullptr;
    te::PluginMarks::ScopedOnThisThread mark (*b);
    ASSERT_TRUE (te::PluginMarks::describeOnThisThread (id, name, track));
    // The mark is kept as a PluginMarks, a second base whose address may differ from that of the
    // Plugin part, so the cast decides which address is compared.
    EXPECT_EQ (id, (unsigned long long) reinterpret_cast<std::uintptr_t> (static_cast<te::Plugin*> (b.get())))
        << "the identity is the plug-in instance's address";
    // Compares pointers, not text: the description has to hand out the plug-in's own buffers. b's
    // names were never noted, so a text comparison would only match empty strings.
    EXPECT_EQ (name, b->getPluginNameForCrashReport());
    EXPECT_EQ (track, b->getTrackNameForCrashReport());
}
