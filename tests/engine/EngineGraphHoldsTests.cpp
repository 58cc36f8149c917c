// A render graph keeps what its nodes point at (tracks, plug-ins, rack types) until it goes,
// and a parameter that outlives its owner lets go of it: a rack taken out of the edit by a
// delete or an undo while a graph still runs it is freed only with the graph, and its
// macros stop driving the plug-ins at once.
#include "engine/graph/EditRenderGraph.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/MessageThreadReleases.h"
#include "engine/model/PluginCache.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/LowPassPlugin.h"
#include "tests/engine/EngineRackFixture.h"
#include "tests/support/MessageLoop.h"

#include <atomic>
#include <thread>

class EngineGraphHolds : public EngineRack
{
protected:
    /** A rack on the track holding a low-pass whose frequency its first macro drives. */
    te::RackType::Ptr holdsRackOnTrack()
    {
        auto rack = edit->getRackList().addNewRackType();
        auto filter = edit->getPluginCache().createNewPlugin (juce::Identifier (te::LowPassPlugin::xmlTypeName), {});
        EXPECT_TRUE (rack->addPlugin (filter, { 0.5f, 0.5f }, true));
        lowPass = dynamic_cast<te::LowPassPlugin*> (filter.get());
        auto macro = rack->createMacroParameter();
        EXPECT_TRUE (lowPass->frequencyParam->addModifier (*macro, 1.0f, 0.0f, 0.5f));
        EXPECT_NE (track->pluginList.insertPlugin (te::RackInstance::create (*rack), 0), nullptr);
        return rack;
    }

    std::unique_ptr<te::EditRenderGraph> holdsGraph()
    {
        te::EditRenderGraph::Options o;
        o.isRendering = true;
        return te::EditRenderGraph::build (*edit, o);
    }

    te::LowPassPlugin* lowPass = nullptr;
};

TEST_F (EngineGraphHolds, ARackTakenOutWhileAGraphRunsItStopsDrivingAndComesBackOnceByUndo)
{
    auto rack = holdsRackOnTrack();
    auto& knob = *lowPass->frequencyParam;
    ASSERT_EQ (knob.getNumModifiers(), 1);

    auto graph = holdsGraph();
    EXPECT_GT (graph->getNumObjectsHeld(), 0);

    // Taken out undoably while the graph still holds it: its macro no longer moves the knob.
    edit->getUndoManager().beginNewTransaction();
    track->pluginList.getPlugins().getFirst()->removeFromParent();
    edit->getRackList().removeRackType (rack);
    const auto* leftType = rack.get();
    rack = nullptr;
    EXPECT_EQ (edit->getRackList().size(), 0);
    EXPECT_EQ (knob.getNumModifiers(), 0);

    // Undo brings the tree back with an object of its own; the knob has one macro again,
    // not the departed type's as well.
    edit->getUndoManager().undo();
    ASSERT_EQ (edit->getRackList().size(), 1);
    EXPECT_NE (edit->getRackList().getRackType (0).get(), leftType);
    EXPECT_EQ (knob.getNumModifiers(), 1);
    auto macro = edit->getRackList().getRackType (0)->getMacroParameter (0);
    ASSERT_NE (macro, nullptr);
    macro->setParameter (1.0f, juce::sendNotificationSync);
    EXPECT_NEAR (knob.valueRange.convertTo0to1 (knob.getModifiedValue()), 1.0f, 1.0e-4f);

    // The old graph goes last, with the type it kept.
    graph.reset();
    EXPECT_EQ (knob.getNumModifiers(), 1);
}

TEST_F (EngineGraphHolds, AMacroHeldPastItsRackLetsGoOfIt)
{
    auto rack = holdsRackOnTrack();
    te::MacroParameter::Ptr held = rack->getMacroParameter (0);
    ASSERT_NE (held, nullptr);
    EXPECT_EQ (held->getOwner(), rack.get());
    EXPECT_EQ (held->getAssignments().size(), 1u);

    track->pluginList.getPlugins().getFirst()->removeFromParent();
    edit->getRackList().removeRackType (rack);
    edit->getUndoManager().clearUndoHistory();
    rack = nullptr;

    // The type is gone; what still holds its macro finds no owner, no assignment, and can
    // neither map nor be moved into the tree it came from.
    EXPECT_EQ (held->getOwner(), nullptr);
    EXPECT_EQ (held->getPlugin(), nullptr);
    EXPECT_TRUE (held->getAssignments().empty());
    EXPECT_FALSE (held->assignTo (*lowPass->frequencyParam, 1.0f, 0.0f));
    EXPECT_EQ (lowPass->frequencyParam->getNumModifiers(), 0);
    held->setParameter (0.5f, juce::sendNotificationSync);
    held = nullptr;
}

TEST_F (EngineGraphHolds, AGraphFreedOnAnotherThreadLeavesItsObjectsToTheMessageThread)
{
    auto rack = holdsRackOnTrack();
    auto graph = holdsGraph();
    te::MacroParameter::Ptr macro = rack->getMacroParameter (0);

    track->pluginList.getPlugins().getFirst()->removeFromParent();
    edit->getRackList().removeRackType (rack);
    edit->getUndoManager().clearUndoHistory();
    rack = nullptr;

    // Only the graph (and this test's macro) keep the type now.
    std::thread ([g = std::move (graph)]() mutable { g.reset(); }).join();
    EXPECT_NE (macro->getOwner(), nullptr) << "the type waits for the message thread";
    EXPECT_TRUE (qtest::pumpUntil ([&macro] { return macro->getOwner() == nullptr; }, 5000));
}

TEST_F (EngineGraphHolds, AGraphFreedOnAnotherThreadHandsEverythingItHoldsToTheMessageThread)
{
    // The edit still holds the rack and its filter while the graph goes: counting the
    // references off the message thread would have let go there, and an undo on the message
    // thread in between could then leave the render thread with the last reference.
    auto rack = holdsRackOnTrack();
    te::Plugin::Ptr filter (lowPass);
    const int editsAndMine = filter->getReferenceCount();
    const int rackEditsAndMine = rack->getReferenceCount();

    auto graph = holdsGraph();
    EXPECT_GT (filter->getReferenceCount(), editsAndMine) << "the graph holds the filter";

    std::thread ([g = std::move (graph)]() mutable { g.reset(); }).join();
    EXPECT_GT (filter->getReferenceCount(), editsAndMine) << "still held, for the message thread";
    EXPECT_GT (rack->getReferenceCount(), rackEditsAndMine);

    EXPECT_TRUE (qtest::pumpUntil ([&] { return filter->getReferenceCount() == editsAndMine
                                                 && rack->getReferenceCount() == rackEditsAndMine; }, 5000));
}

TEST_F (EngineGraphHolds, AnEditGoingBeforeTheMessageThreadRunsLetsGoOfWhatAGraphLeftItFirst)
{
    holdsRackOnTrack();
    juce::WeakReference<te::Edit> weakEdit (edit.get());
    auto graph = holdsGraph();
    std::thread ([g = std::move (graph)]() mutable { g.reset(); }).join();
    EXPECT_EQ (edit->getMessageThreadReleases()->getNumWaiting(), 1);

    // Its objects go with it, on this thread, before the pending call runs (which then finds
    // nothing to do).
    edit.reset();
    EXPECT_EQ (weakEdit.get(), nullptr);
    auto ranAfter = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([ranAfter] { *ranAfter = true; });
    EXPECT_TRUE (qtest::pumpUntil ([&] { return ranAfter->load(); }, 5000));
}
