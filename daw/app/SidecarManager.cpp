#include "SidecarManager.h"

SidecarManager& SidecarManager::getInstance()
{
    static SidecarManager instance;
    return instance;
}
