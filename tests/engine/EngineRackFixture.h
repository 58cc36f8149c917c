/*
 * Builds a fresh engine and a one-track edit for each test, between the base class's own set-up
 * and tear-down.
 */
#pragma once

// An engine with one edit of one audio track, for the rack tests.
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "tests/support/GtestFixtures.h"

namespace te = tracktion::engine;

class EngineRack : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelRackTests");
        edit = te::Edit::createEdit ({ *engine, {}, te::ProjectItemID (7, 1), te::Edit::EditRole::forEditing, nullptr,
                                       te::Edit::defaultNumUndoLevels, {}, {}, 1 });
        track = te::getAudioTracks (*edit)[0];
    }

    void TearDown() override
    {
        // The edit was created with a reference to the engine, so it goes first. track came from
        // this edit and must not be used afterwards.
        edit.reset();
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    std::unique_ptr<te::Engine> engine;
    std::unique_ptr<te::Edit> edit;
    te::AudioTrack* track = nullptr;
};

