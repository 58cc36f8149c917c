#pragma once

#include "engine/devices/DeviceManager.h"
#include "tests/support/AllocationCounter.h"

#include <atomic>

namespace engine_jack_support
{
    /** Clients of the device manager run in the order they were added: one before the playback
        context arms the allocation counter on the audio thread, one after it disarms it, so
        only the context's own work is counted. */
    struct ArmingClient : public tracktion::engine::DeviceManager::AudioClient
    {
        explicit ArmingClient (bool a) : arm (a) {}

        void deviceAboutToStart (double, int) override {}
        void deviceStopped() override {}

        void renderBlock (const float* const*, int, float* const*, int, int) noexcept override
        {
            if (arm)
            {
                render_allocation_counter::count = 0;
                render_allocation_counter::armed = true;
            }
            else
            {
                render_allocation_counter::armed = false;
                allocations += render_allocation_counter::count;
                ++blocks;
            }
        }

        const bool arm;
        std::atomic<long> allocations { 0 };
        std::atomic<int> blocks { 0 };
    };
}

