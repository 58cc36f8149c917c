#pragma once

// DAWproject files on sessions with no window: the import the menu item runs (its command,
// on a session of its own), the new project opened as a session as the host is asked to open
// it, and that project's export read back from its file.
#include "tests/support/DawprojectForm.h"
#include "tests/core/CoreExportRunFixture.h"

#include "daw/session/DawTurnState.h"

namespace core_dawproject
{
    /** Keeps the runs' answers and the projects the session asked to have opened. */
    struct ImportHost : core_export_run::RunHost
    {
        bool openProject (const juce::File& folder, const juce::String&) override
        {
            opened.add (folder.getFullPathName());
            return true;
        }

        juce::StringArray opened;
    };

    class DawprojectSessionTest : public core_export_run::ExportRunTest
    {
    protected:
        ImportHost importHost;
        /** The host of the project opened (its export's answers). */
        core_export_run::RunHost projectHost;
        std::unique_ptr<dawcore::Session> opened;

        dawcore::SessionHost& hostForSession() override { return importHost; }

        void TearDown() override
        {
            opened.reset();
            dawsession::agentTurnActiveFlag() = false;
            ExportRunTest::TearDown();
        }

        /** Opens the project folder as a session, as the program opens a project; null (and a
            failure) when it has no edit. */
        dawcore::Session* openProject (const juce::File& project)
        {
            opened = dawcore::Session::open (*engine, project, projectHost);
            EXPECT_NE (opened, nullptr);
            EXPECT_NE (opened != nullptr ? opened->edit() : nullptr, nullptr);
            return opened != nullptr && opened->edit() != nullptr ? opened.get() : nullptr;
        }

        /** Imports the file through the command the menu item runs and opens the new project
            as the host was asked to; null (and a failure) when the import fails. */
        dawcore::Session* importAndOpen (const juce::File& file, juce::var* replyOut = nullptr)
        {
            auto* args = new juce::DynamicObject();
            args->setProperty ("path", file.getFullPathName());
            const auto reply = session->run ("project.import_dawproject", juce::var (args));

            if (replyOut != nullptr)
                *replyOut = reply;

            EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);

            if (! (bool) reply["ok"])
                return nullptr;

            const auto project = reply["project"].toString();
            EXPECT_TRUE (importHost.opened.contains (project)) << importHost.opened.joinIntoString ("\n");
            return openProject (juce::File (project));
        }

        /** What the opened project's export plays ("session.export" as WAV), read back from
            its file. */
        juce::AudioBuffer<float> exportOf (dawcore::Session& s, double& rate)
        {
            const int before = projectHost.answers.size();
            const auto started = s.run ("session.export", juce::JSON::parse (R"({"format":"wav"})"));
            EXPECT_TRUE ((bool) started["ok"]) << juce::JSON::toString (started);
            EXPECT_TRUE (qtest::pumpUntil ([&] { return projectHost.answers.size() > before && ! s.exportRun().thread().isThreadRunning(); },
                                           120000));

            auto heard = qtest::audio::read (s.folder().getChildFile ("bounces/export.wav"), &rate);
            EXPECT_GT (heard.getNumSamples(), 0) << (projectHost.answers.isEmpty() ? juce::String()
                                                                                   : juce::JSON::toString (projectHost.answers.getLast()));
            return heard;
        }
    };
}
