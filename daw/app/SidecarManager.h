#pragma once

#include <atomic>

/** The supervisor of the local sidecar process. In this form it launches nothing: its port
    stays 0, so nothing polls the side channel. */
class SidecarManager
{
public:
    static SidecarManager& getInstance();

    /** The sidecar's loopback port; 0 while no sidecar runs. */
    std::atomic<int> port { 0 };

private:
    SidecarManager() = default;
};
