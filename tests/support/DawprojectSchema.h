#pragma once

// The DAWproject format's published schema, for checking the project descriptions tests
// write before they are imported: a test file the format itself would refuse proves
// nothing about files other programs write.
#include "tests/support/ChildRun.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <iostream>

namespace qtest_dawproject
{
    /** The schema ("Project.xsd"): QUORVEL_DAWPROJECT_SCHEMA when set, else the shared test
        data beside the checkout or one of its parents ("shared/testdata/dawproject-schema").
        None when neither is there. */
    inline juce::File schemaFile()
    {
        if (const auto set = juce::SystemStats::getEnvironmentVariable ("QUORVEL_DAWPROJECT_SCHEMA", {}); set.isNotEmpty())
            return juce::File (set).existsAsFile() ? juce::File (set) : juce::File();

        for (auto folder = qtest::sourceDir(); folder != folder.getParentDirectory(); folder = folder.getParentDirectory())
            if (const auto xsd = folder.getChildFile ("shared/testdata/dawproject-schema/Project.xsd"); xsd.existsAsFile())
                return xsd;

        return {};
    }

    /** Why the schema or its checker cannot be used here; empty when both can. */
    inline juce::String unavailable()
    {
        if (schemaFile() == juce::File())
            return "the DAWproject schema is not reachable (no shared/testdata/dawproject-schema beside the checkout, "
                   "QUORVEL_DAWPROJECT_SCHEMA unset)";
        if (! juce::File ("/usr/bin/xmllint").existsAsFile())
            return "xmllint is missing (Debian's libxml2-utils; tools/setup.sh installs it)";
        return {};
    }

    /** What xmllint finds wrong with the project description against the schema; empty
        when it is valid. */
    inline juce::String schemaErrors (const juce::String& projectXml)
    {
        juce::TemporaryFile temp (".xml");
        if (! temp.getFile().replaceWithText (projectXml))
            return "couldn't write " + temp.getFile().getFullPathName();

        const auto run = qtest::ChildRun::run ("/usr/bin/xmllint", { "--noout", "--schema",
                                                                     schemaFile().getFullPathName().toStdString(),
                                                                     temp.getFile().getFullPathName().toStdString() });
        if (run.started && run.exitCode == 0)
            return {};

        return run.started ? juce::String (run.err) : juce::String ("xmllint did not start");
    }
}

/** Checks a project description against the schema, failing the test when it is not
    valid. Where the schema or xmllint cannot be had the check is left out, said in the
    test's output and its record, and the rest of the test still runs. */
#define QTEST_EXPECT_VALID_DAWPROJECT(projectXml)                                               \
    do                                                                                          \
    {                                                                                           \
        if (const auto whyNot = qtest_dawproject::unavailable(); whyNot.isNotEmpty())           \
        {                                                                                       \
            ::testing::Test::RecordProperty ("schema_check_left_out", whyNot.toStdString());    \
            std::cout << "[ NOTE     ] schema check left out: " << whyNot << std::endl;         \
            break;                                                                              \
        }                                                                                       \
        const auto errors = qtest_dawproject::schemaErrors (projectXml);                        \
        ASSERT_TRUE (errors.isEmpty()) << errors;                                               \
    } while (false)
