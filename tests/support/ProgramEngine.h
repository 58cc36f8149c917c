#pragma once

// An engine with the program's own hooks (daw/session/DawEngineBehaviour.h: the crash guard's
// quarantine list among them), for the core tests whose session needs them.
#include "daw/session/DawEngineBehaviour.h"

#include "engine/model/Engine.h"

#include <memory>

namespace qtest
{
    inline std::unique_ptr<tracktion::engine::Engine> programEngine()
    {
        namespace te = tracktion::engine;
        return std::make_unique<te::Engine> (std::make_unique<te::PropertyStorage> ("QuorvelTests"), std::make_unique<te::UIBehaviour>(),
                                             std::make_unique<dawsession::DawEngineBehaviour>());
    }
}
