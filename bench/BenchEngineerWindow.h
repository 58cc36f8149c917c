#pragma once

// The rig of the Engineer's benchmarks: a session window on a fresh project with the
// source tree's brain, the stand-in of the language-model service with its script, and the
// key in the environment; torn down in the reverse order.
#include "daw/agent/SharedBrain.h"
#include "daw/window/DawComponent.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ModelServiceStandIn.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/TempHome.h"

#include "engine/model/Edit.h"

namespace benchengineer
{
    inline const juce::String key ("sk-ant-bench-key");

    struct Rig
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<qtest::ScopedEnv> brain, noAutoBrain, envKey;
        std::unique_ptr<qtest::ModelServiceStandIn> service;
        std::unique_ptr<DawComponent> w;

        /** The service with its script (the key is the one the rig sets), then the window. */
        void start (const juce::String& scriptJson)
        {
            home = std::make_unique<qtest::ScopedTempHome>();
            brain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", qtest::standInBrain().getFullPathName());
            noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
            envKey = std::make_unique<qtest::ScopedEnv> ("ANTHROPIC_API_KEY", key);
            service = std::make_unique<qtest::ModelServiceStandIn> (home->home().getSiblingFile ("service"), scriptJson);
            SharedBrain::instance().discard();
            auto folder = home->home().getChildFile ("Song");
            folder.createDirectory();
            w = std::make_unique<DawComponent> (folder);
            qtest::pumpUntil ([this] { return w->getEdit() != nullptr; }, 10000);
            w->stopSessionTimer();
        }

        /** Types the message into the panel in Agent mode and waits for the turn's end. */
        bool turn (const juce::String& message)
        {
            w->engineerPanel->agentMode = true;
            w->engineerPanel->editor.setText (message);
            w->engineerPanel->send();
            return qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 120000);
        }

        std::string skipReason() const
        {
            return service != nullptr && ! service->listening() ? std::string ("the stand-in of the model service did not start")
                                                                : std::string();
        }

        void stop()
        {
            w.reset();
            SharedBrain::instance().discard();
            service.reset();
            envKey.reset();
            noAutoBrain.reset();
            brain.reset();
            home.reset();
        }
    };
}
