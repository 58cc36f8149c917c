// Instrument and drum tracks: what stands first in their lists, their names and kinds, and
// changing a track's instrument inside the caller's undo step.
#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/SamplerPlugin.h"
#include "tests/support/EditFixture.h"

namespace
{
    namespace te = tracktion::engine;

    // Checks that new instrument and drum tracks start with the right plug-ins, and that changing
    // an instrument replaces the old one in place. The tests make tracks through dawsession, then
    // read the front of the plug-in list, the stored kind and the names. Two of them first
    // register a type that cannot be made under a real type's name, to see what is left when
    // creation fails. That has to happen before the call being tested, since the type is looked up
    // when the plug-in is made.
    class DawTrackCoreInstruments : public qtest::EditTest
    {
    protected:
        void SetUp() override
        {
            qtest::EditTest::SetUp();
            dawsession::registerNativeNodes (*engine);
        }

        /** The plug-in types at the front of the list, as many as asked. */
        static juce::StringArray frontTypes (te::AudioTrack& t, int count)
        {
            juce::StringArray out;
            // The bound keeps a short list from being read past its end; the result is then
            // shorter than asked and the comparison fails.
            for (int i = 0; i < juce::jmin (count, t.pluginList.size()); ++i)
                out.add (t.pluginList[i]->getPluginType());
            return out;
        }
    };

    /** A built-in type that can never be made. */
    struct UnmakeableTypeForInstrumentTests : te::PluginManager::BuiltInType
    {
        using BuiltInType::BuiltInType;
        // Returns an empty pointer. The tests register this under the name of a real type and then
        // expect making that type to yield nothing.
        te::Plugin::Ptr create (te::PluginCreationInfo) override   { return {}; }
    };
}

TEST_F (DawTrackCoreInstruments, NewTracksPutTheirInstrumentAndChainFirst)
{
    // A track the engine makes by itself gives the baseline for the size check below. If it starts
    // with 2 plug-ins, a bare track must have 3 and a synth track 4.
    const int engineGiven = [&] { edit->ensureNumberOfAudioTracks (3); return te::getAudioTracks (*edit)[2]->pluginList.size(); }();
    ASSERT_GT (engineGiven, 0) << "the engine gives a new track its own plug-ins";

    const struct { const char* what; int kind; juce::StringArray front; } cases[] = {
        { "bare", 0, { te::DeviceChainPlugin::xmlTypeName } },
        { "synth", 1, { te::FourOscPlugin::xmlTypeName, te::DeviceChainPlugin::xmlTypeName } },
        { "drums", 2, { te::SamplerPlugin::xmlTypeName, te::DeviceChainPlugin::xmlTypeName } },
    };

    for (auto& c : cases)
    {
        auto* t = c.kind == 2 ? dawsession::addDrumTrack (*edit, "Keys", false)
                              : dawsession::addInstrumentTrack (*edit, "Keys", c.kind == 1);
        ASSERT_NE (t, nullptr) << c.what;
        // The new track goes behind all existing audio tracks.
        EXPECT_EQ (t, te::getAudioTracks (*edit).getLast()) << c.what;
        EXPECT_EQ (frontTypes (*t, c.front.size()), c.front) << c.what;
        // Catches an instrument or chain added twice, and engine plug-ins lost on the way, which
        // looking at the front alone would miss.
        EXPECT_EQ (t->pluginList.size(), engineGiven + c.front.size()) << c.what;
        // The kind is "midi" for the bare track as well, so it does not depend on an instrument
        // being there.
        EXPECT_EQ (t->state[storedids::trackKind].toString(), "midi") << c.what;
        EXPECT_TRUE (dawsession::isMidiTrack (*t)) << c.what;
    }

    // Each took the next free name.
    juce::StringArray names;
    for (auto* t : te::getAudioTracks (*edit))
        if (t->getName().startsWith ("Keys"))
            names.add (t->getName());
    // The comparison is ordered, so it also shows the tracks standing in the order they were made.
    EXPECT_EQ (names, juce::StringArray ("Keys", "Keys 2", "Keys 3"));
}

// A reserved word gets a number, while a colon becomes a dash, so the name cannot pass for one
// with a prefix such as "return:". An ordinary name is left alone.
TEST_F (DawTrackCoreInstruments, InstrumentTrackNamesAreNeverReserved)
{
    const struct { const char* base; const char* expected; } cases[] = {
        { "Master", "Master 2" }, { "a:b", "a-b" }, { "return:1", "return-1" }, { "Lead", "Lead" },
    };

    for (auto& c : cases)
    {
        auto* t = dawsession::addInstrumentTrack (*edit, c.base, false);
        ASSERT_NE (t, nullptr);
        EXPECT_EQ (t->getName(), juce::String (c.expected)) << c.base;
    }
}

TEST_F (DawTrackCoreInstruments, SetInstrumentReplacesTheOldOneBehindTheArpeggiators)
{
    auto* t = dawsession::addInstrumentTrack (*edit, "Lead", true);
    ASSERT_NE (t, nullptr);
    // Put at 0, before the synth the track already has, so each new instrument must land at 1 and
    // not at the front.
    t->pluginList.insertPlugin (edit->getPluginCache().createNewPlugin (te::ArpPlugin::xmlTypeName, {}), 0);

    const struct { const char* text; const char* type; } cases[] = {
        { "drums", te::SamplerPlugin::xmlTypeName },
        { "sampler", te::SimplerPlugin::xmlTypeName },
        { "synth", te::FourOscPlugin::xmlTypeName },
        { "Drums", te::FourOscPlugin::xmlTypeName },  // compared exactly
    };

    // The cases build on each other: each one replaces the instrument the last one left. "Drums"
    // with a capital is not recognised and gives the synth, like any text that falls through.
    for (auto& c : cases)
    {
        auto* made = dawsession::setTrackInstrument (*edit, *t, c.text, false);
        ASSERT_NE (made, nullptr) << c.text;
        EXPECT_EQ (made->getPluginType(), juce::String (c.type)) << c.text;
        EXPECT_EQ (dawsession::trackInstrument (*t), made) << c.text;
        EXPECT_EQ (frontTypes (*t, 3), juce::StringArray (te::ArpPlugin::xmlTypeName, c.type, te::DeviceChainPlugin::xmlTypeName)) << c.text;

        // Counts over the whole list, because a former instrument left further back would not show
        // in the first three places.
        int instruments = 0;
        for (auto* p : t->pluginList)
            instruments += dawsession::isInstrumentPlugin (*p) ? 1 : 0;
        EXPECT_EQ (instruments, 1) << c.text;
    }
}

// The old instrument is taken out before the new one is known to exist, so a failure leaves the
// track without any. Getting it back is up to the caller's undo step.
TEST_F (DawTrackCoreInstruments, AnInstrumentThatCannotBeMadeLeavesNoneUntilUndo)
{
    auto* t = dawsession::addInstrumentTrack (*edit, "Lead", true);
    ASSERT_NE (t, nullptr);
    auto* before = dawsession::trackInstrument (*t);
    ASSERT_NE (before, nullptr);
    // Keeps the id because the plug-in is removed below, and the one that undo brings back need
    // not be the same object.
    const auto oldId = before->itemID;
    // Clears the steps left by making the track, so the undo below can only reach the instrument
    // change.
    edit->getUndoManager().clearUndoHistory();

    // Replaces only the type that "sampler" asks for. The synth type is untouched, so undo can
    // still make the old instrument again.
    engine->getPluginManager().addBuiltInType (std::make_unique<UnmakeableTypeForInstrumentTests> (te::SimplerPlugin::xmlTypeName));

    // setTrackInstrument works inside the step opened here, which is why a single undo is enough.
    edit->getUndoManager().beginNewTransaction ("set instrument");
    EXPECT_EQ (dawsession::setTrackInstrument (*edit, *t, "sampler", false), nullptr);
    EXPECT_EQ (dawsession::trackInstrument (*t), nullptr);

    edit->getUndoManager().undo();
    auto* back = dawsession::trackInstrument (*t);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->itemID, oldId);
    EXPECT_EQ (back->getPluginType(), juce::String (te::FourOscPlugin::xmlTypeName));
}

TEST_F (DawTrackCoreInstruments, ADrumTrackWhoseSamplerCannotBeMadeStillGetsItsChain)
{
    engine->getPluginManager().addBuiltInType (std::make_unique<UnmakeableTypeForInstrumentTests> (te::SamplerPlugin::xmlTypeName));
    auto* t = dawsession::addDrumTrack (*edit, "Drums", true);
    ASSERT_NE (t, nullptr);
    EXPECT_EQ (dawsession::trackInstrument (*t), nullptr);
    // With no sampler before it, the chain moves up to the first place.
    EXPECT_EQ (frontTypes (*t, 1), juce::StringArray (te::DeviceChainPlugin::xmlTypeName));
}
