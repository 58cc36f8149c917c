#pragma once

#include "GtestFixtures.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

namespace qtest
{
    /** A new edit of two audio tracks in 4/4 at 120 BPM (two beats a second), its file in a
        temporary home, with no undo history. */
    class EditTest : public TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            engine = std::make_unique<tracktion::engine::Engine> ("QuorvelTests");
            editFile = home().getChildFile ("songs/session.tracktionedit");
            edit = tracktion::engine::createEmptyEdit (*engine, editFile);
            edit->ensureNumberOfAudioTracks (2);
            edit->getUndoManager().clearUndoHistory();
        }

        void TearDown() override
        {
            edit.reset();
            engine.reset();
            TempHomeTest::TearDown();
        }

        tracktion::engine::AudioTrack& track (int i)   { return *tracktion::engine::getAudioTracks (*edit)[i]; }

        std::unique_ptr<tracktion::engine::Engine> engine;
        juce::File editFile;
        std::unique_ptr<tracktion::engine::Edit> edit;
    };
}
