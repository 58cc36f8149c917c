// The edit-wide delete of a time region reaches the curves of the plug-ins inside the rack
// types that rack instances on clip and folder tracks use, once per rack type.
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/GtestFixtures.h"

namespace te = tracktion::engine;

class EngineRackTimeDelete : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelRackTimeDelete");
        edit = te::Edit::createEdit ({ *engine, {}, te::ProjectItemID (9, 1), te::Edit::EditRole::forEditing, nullptr,
                                       te::Edit::defaultNumUndoLevels, {}, {}, 1 });
        edit->ensureNumberOfAudioTracks (2);
    }

    void TearDown() override
    {
        edit.reset();
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    /** A rack type holding one volume plug-in whose first parameter has points at 1, 3 and 5 s. */
    te::RackType::Ptr rackWithCurve (const juce::String& name)
    {
        auto rack = edit->getRackList().addNewRackType();
        rack->setName (name);
        auto plugin = edit->getPluginCache().createNewPlugin (juce::Identifier (te::VolumeAndPanPlugin::xmlTypeName), {});
        EXPECT_TRUE (rack->addPlugin (plugin, { 0.5f, 0.5f }, false));
        auto& curve = rack->getPlugins()[0]->getAutomatableParameters()[0]->getCurve();

        for (double t : { 1.0, 3.0, 5.0 })
            curve.addPoint (te::TimePosition::fromSeconds (t), 0.5f, 0.0f, nullptr);

        return rack;
    }

    static juce::String times (te::RackType& rack)
    {
        juce::StringArray out;
        auto& curve = rack.getPlugins()[0]->getAutomatableParameters()[0]->getCurve();

        for (int i = 0; i < curve.getNumPoints(); ++i)
            out.add (juce::String (curve.getPointTime (i).inSeconds(), 3));

        return out.joinIntoString (" ");
    }

    std::unique_ptr<te::Engine> engine;
    std::unique_ptr<te::Edit> edit;
};

TEST_F (EngineRackTimeDelete, CutsTheCurvesOfRackTypesUsedOnTracksOnceEach)
{
    auto used = rackWithCurve ("Used");
    auto unused = rackWithCurve ("Unused");
    // Two instances of the same rack type on two tracks: its curve is cut once, not twice.
    for (auto* t : te::getAudioTracks (*edit))
        ASSERT_NE (t->pluginList.insertPlugin (te::RackInstance::create (*used), 0), nullptr);

    te::deleteRegionOfTracks (*edit, { te::TimePosition::fromSeconds (2.0), te::TimePosition::fromSeconds (4.0) },
                              false, te::CloseGap::yes, nullptr);

    EXPECT_EQ (times (*used), "1.000 2.000 2.000 3.000") << "the edges keep their values; cut once, the gap closed";
    EXPECT_EQ (times (*unused), "1.000 3.000 5.000") << "a rack type that no track uses is left to the caller";

    te::deleteRegionOfTracks (*edit, { te::TimePosition::fromSeconds (0.5), te::TimePosition::fromSeconds (1.5) },
                              false, te::CloseGap::no, nullptr);
    EXPECT_EQ (times (*used), "2.000 2.000 3.000") << "without closing the gap the later point stays";
}
