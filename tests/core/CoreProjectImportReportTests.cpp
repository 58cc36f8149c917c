// What the import that made a project left out or changed, on a session with no window: read
// from the folder and said as a warning when the project opens, the report kept for the
// session window's card; nothing for a folder without one or with one that is no report.
#include "daw/core/project/ImportReport.h"
#include "daw/session/DawprojectImport.h"

#include "tests/support/CoreSessionFixture.h"
#include "tests/support/ProjectFolders.h"

namespace core_import_report_tests
{
    /** A host that keeps its warnings apart from its status lines. */
    struct WarningHost : qtest::KeepingHost
    {
        void warn (const juce::String& text) override { warnings.add (text); }
        juce::StringArray warnings;
    };

    class CoreProjectImportReport : public qtest::projectfolders::EngineHomeTest
    {
    protected:
        WarningHost host;
    };
}

using namespace core_import_report_tests;

TEST_F (CoreProjectImportReport, TheOpeningSaysWhatTheImportLeftOutAndKeepsTheReport)
{
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    struct Case { const char* name; juce::StringArray lines; juce::String said; };
    const Case cases[] = {
        { "One", { "Nowhere Verb (VST3) on Bass" }, "Imported song.dawproject" + dash + "1 thing left out or changed: Nowhere Verb (VST3) on Bass" },
        { "Two", { "a\nclip", "b" }, "Imported song.dawproject" + dash + "2 things left out or changed: a clip; b" },
        { "None", {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto f = folder (c.name);

        if (! c.lines.isEmpty())
            dawsession::keepImportReport (f, "song.dawproject", c.lines);

        host.warnings.clear();
        auto s = dawcore::Session::open (*engine, f, host);
        ASSERT_NE (s, nullptr);

        if (c.said.isEmpty())
        {
            EXPECT_TRUE (host.warnings.isEmpty()) << host.warnings.joinIntoString (" | ");
            EXPECT_FALSE (dawcore::importreport::read (f).has_value());
            continue;
        }

        EXPECT_EQ (host.warnings, juce::StringArray (c.said));
        EXPECT_TRUE (dawsession::importReportFile (f).existsAsFile()) << "kept for the window's card";

        const auto kept = dawcore::importreport::read (f);
        ASSERT_TRUE (kept.has_value());
        EXPECT_EQ (kept->source, "song.dawproject");
        EXPECT_EQ (kept->notice(), c.said);
    }

    // A file of the report's name with no list in it is no report.
    auto f = folder ("Bare");
    dawsession::importReportFile (f).replaceWithText ("song.dawproject\n");
    EXPECT_FALSE (dawcore::importreport::read (f).has_value());
}
