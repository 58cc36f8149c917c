#pragma once

// A headless session that runs its own exports and measures, on an engine with the program's
// own behaviours as the session window makes it: a host that keeps the runs' answers and the
// export window's outcomes, and helpers that start a run and wait for its answer.
#include "daw/core/export/ExportRun.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/export/ExportBorrow.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawUIBehaviour.h"
#include "daw/session/EngineSettings.h"
#include "tests/support/CoreClipFixture.h"

#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"

namespace core_export_run
{
    namespace te = tracktion::engine;

    /** Keeps the answers of the runs and what the export window would show of them. */
    struct RunHost : qtest::KeepingHost
    {
        void exportAnswered (const juce::var& reply) override
        {
            answers.add (reply);

            if (onAnswered != nullptr)
                onAnswered (reply);
        }
        void exportOutcome (bool ok, const juce::String& message, const juce::File& file) override
        {
            outcomes.add ((ok ? "done: " : "failed: ") + message + (file != juce::File() ? " @" + file.getFileName() : juce::String()));
        }

        /** The last status line shown. */
        juce::String lastLine() const
        {
            const juce::ScopedLock sl (lock);
            return lines.isEmpty() ? juce::String() : lines[lines.size() - 1];
        }

        juce::Array<juce::var> answers;
        juce::StringArray outcomes;
        /** Called on each answer, after it was kept (what the brain does next on it). */
        std::function<void (const juce::var&)> onAnswered;
    };

    class ExportRunTest : public qtest::ClipSessionTest
    {
    protected:
        RunHost runHost;

        dawcore::SessionHost& hostForSession() override { return runHost; }

        std::unique_ptr<te::Engine> makeEngine() override
        {
            return std::make_unique<te::Engine> (std::make_unique<dawsession::EngineSettings> ("QuorvelTests"),
                                                 std::make_unique<dawsession::DawUIBehaviour>(),
                                                 std::make_unique<dawsession::DawEngineBehaviour>());
        }

        dawcore::ExportRun& exportRun() { return session->exportRun(); }
        juce::File bounces() { return session->folder().getChildFile ("bounces"); }

        /** The answer that came after `before` answers, once the run's thread ended; void when
            none came. */
        juce::var answerAfter (int before)
        {
            EXPECT_TRUE (qtest::pumpUntil ([&] { return runHost.answers.size() > before && ! exportRun().thread().isThreadRunning(); },
                                           120000));
            return runHost.answers.size() > before ? runHost.answers.getLast() : juce::var();
        }

        /** Runs a command that starts the run and answers the run's own reply (void when the
            command itself refused; its answer goes to `first`). */
        juce::var exportWith (const juce::String& key, const juce::String& args, juce::var* first = nullptr)
        {
            const int before = runHost.answers.size();
            const auto answer = run (key, args);

            if (first != nullptr)
                *first = answer;

            if (! (bool) answer["ok"] || ! answer.hasProperty ("deferred"))
                return {};

            return answerAfter (before);
        }

        /** Starts the run as the export window does: the request filled directly, no command
            checks. */
        juce::var exportFromRequest()
        {
            const int before = runHost.answers.size();
            EXPECT_TRUE (exportRun().start());
            return answerAfter (before);
        }

        /** The track's device chain, added when it has none. */
        te::DeviceChainPlugin& chainOn (te::AudioTrack& t)
        {
            if (auto* c = dawsession::monitorNodeOn (t))
                return *c;
            t.pluginList.insertPlugin (edit().getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {}), 0);
            return *dawsession::monitorNodeOn (t);
        }

        /** The master's device chain, added when it has none. */
        te::DeviceChainPlugin& masterChain()
        {
            auto& list = edit().getMasterPluginList();
            if (auto* chain = list.findFirstPluginOfType<te::DeviceChainPlugin>())
                return *chain;
            list.insertPlugin (edit().getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {}), 0);
            return *list.findFirstPluginOfType<te::DeviceChainPlugin>();
        }
    };
}
