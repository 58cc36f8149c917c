#pragma once

#include "daw/app/StoredIds.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawPitchFollowUps.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/GtestFixtures.h"

namespace te = tracktion::engine;

/** An edit of two tracks with four launcher slots each, without a window. */
class DawLauncherModel : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelLauncherModel");
        edit = te::Edit::createEdit ({ *engine, {}, te::ProjectItemID (1, 1) });
        for (int i = 0; i < 2; ++i)
            edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true)->getClipSlotList().ensureNumberOfSlots (4);
    }

    void TearDown() override
    {
        edit.reset();
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    te::AudioTrack& track (int i)   { return *te::getAudioTracks (*edit)[i]; }
    te::ClipSlot& slot (int t, int i) { return *track (t).getClipSlotList().getClipSlots()[i]; }

    /** A MIDI clip of beats length put into a slot; answers the slot's clip. */
    te::Clip& fill (int t, int i, double beats = 4.0)
    {
        auto clip = track (t).insertMIDIClip ("pad", edit->tempoSequence.toTime (
            te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (beats))));
        EXPECT_TRUE (slot (t, i).setClip (clip.get()));
        return *slot (t, i).getClip();
    }

    std::shared_ptr<te::LaunchHandle> handleOf (int t, int i)   { return slot (t, i).getClip()->getLaunchHandle(); }

    /** Moves a handle through one block at an edit beat, so queued events happen and the
        played range starts there. */
    static void advanceAt (te::LaunchHandle& h, double beat)
    {
        const te::MonotonicBeat m { te::BeatPosition::fromBeats (beat) };
        h.advance ({ { m, te::BeatPosition::fromBeats (beat) }, { { te::BeatPosition::fromBeats (beat + 0.25) }, te::BeatPosition::fromBeats (beat + 0.25) } });
    }

    std::unique_ptr<te::Engine> engine;
    std::unique_ptr<te::Edit> edit;
};

