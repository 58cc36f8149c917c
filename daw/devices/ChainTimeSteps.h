#pragma once

#include "DeviceChain.h"

/** The chain pass's steps of the time-based devices: in-line returns, chorus, flanger and auto
    filter. Answers false for a step of any other kind (left to the pass). Audio thread. */
bool runTimeDeviceStep (DeviceChain& engine, juce::AudioBuffer<float>& buffer, monitorchain::LinStep kind, int instance,
                        const juce::AudioBuffer<float>* sidechain, std::int64_t position, bool playing) noexcept;
