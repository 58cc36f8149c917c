#pragma once

// The mix-sum watch's tests' audio, with or without a window: a track's tone clip and a second
// of it played through the fake device with the watch ticked as the session's timer ticks it.
#include "daw/devices/DeviceChainPlugin.h"
#include "tests/support/AudioGen.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/MessageLoop.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"

#include <gtest/gtest.h>

#include <functional>

namespace qtest::mixsum
{
    /** Gives the track (which has its device chain) a 4 s clip of a 220 Hz sine of that peak
        amplitude (a negative one inverts it; 0 is silence), written into `folder` under the
        track's name. */
    inline void toneClip (tracktion::engine::AudioTrack& track, const juce::File& folder, float amplitude)
    {
        namespace te = tracktion::engine;
        const auto name = track.getName();
        const auto file = folder.getChildFile (name + ".wav");
        const auto audio = amplitude == 0.0f ? qtest::audio::silence (4.0, 48000.0)
                                             : qtest::audio::sine (220.0, amplitude, 4.0, 48000.0);
        EXPECT_TRUE (qtest::audio::write (file, audio, 48000.0));
        track.insertWaveClip (name, file, { { te::TimePosition(), te::TimePosition::fromSeconds (4.0) }, te::TimeDuration() },
                              te::DeleteExistingClips::no);
        EXPECT_NE (track.pluginList.findFirstPluginOfType<te::DeviceChainPlugin>(), nullptr) << name;
    }

    /** Plays about a second of the edit through the fake device from its start, calling
        `tick` after every sixth block and once at the end. */
    inline void playASecond (tracktion::engine::Edit& edit, FakeAudioIODevice& fake, const std::function<void()>& tick)
    {
        auto& transport = edit.getTransport();
        transport.ensureContextAllocated (true);     // a graph of the edit as it is now
        transport.setPosition (tracktion::engine::TimePosition());
        transport.play (false);
        ASSERT_TRUE (qtest::pumpUntil ([&] { return transport.isPlaying(); }, 5000));

        for (int block = 0; block < 100; ++block)
        {
            fake.processBlock();

            if (block % 6 == 5)
                tick();
        }

        tick();
    }
}
