// DAWproject files made to hurt the reader: nesting far past any real project, and a
// document type declaring an entity used ten thousand times. Each import returns with the
// ordinary refusal and leaves nothing behind.
#include "daw/session/DawprojectImport.h"
#include "tests/support/ProjectFolders.h"

namespace
{
    juce::File hostileDawproject (const juce::File& zipFile, const juce::String& projectXml)
    {
        juce::ZipFile::Builder builder;
        // The builder reads its entries only in writeToStream, so the memory stream keeps its own
        // copy of the text. Level 9 packs the long repeats down to a small file.
        builder.addEntry (new juce::MemoryInputStream (projectXml.toRawUTF8(), projectXml.getNumBytesAsUTF8(), true), 9,
                          "project.xml", juce::Time::getCurrentTime());
        // A FileOutputStream opened on an existing file starts at its end, so an older archive has
        // to go first.
        zipFile.deleteFile();
        juce::FileOutputStream out (zipFile);
        EXPECT_TRUE (out.openedOk());
        EXPECT_TRUE (builder.writeToStream (out, nullptr));
        return zipFile;
    }
}

class DawDawprojectHostile : public qtest::projectfolders::EngineHomeTest
{
};

TEST_F (DawDawprojectHostile, DeepNestingAndEntitiesAreRefusedBeforeTheyAreRead)
{
    // Every tag is closed, so the text is well formed and depth is its one fault: 30000 tracks
    // inside Project and Structure reach level 30002, against a limit of 256.
    const auto tracks = juce::String::repeatedString ("<Track>", 30000) + juce::String::repeatedString ("</Track>", 30000);
    // Fully expanded, 10000 uses of a 100 character entity would make a name of 1,000,000
    // characters out of 50,000 typed ones.
    const auto uses = juce::String::repeatedString ("&big;", 10000);

    struct Case { const char* name; juce::String projectXml; const char* cause; };
    const Case cases[] = {
        { "deep.dawproject", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Project version=\"1.0\"><Structure>" + tracks
                                 + "</Structure></Project>", "the document nests deeper than 256 levels" },
        { "entity.dawproject", "<?xml version=\"1.0\"?><!DOCTYPE Project [ <!ENTITY big \"" + juce::String::repeatedString ("x", 100)
                                   + "\"> ]><Project version=\"1.0\"><Structure><Track contentType=\"audio\" name=\"" + uses
                                   + "\"/></Structure></Project>", "the document declares entities" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = hostileDawproject (home().getChildFile (c.name), c.projectXml);
        // Shows that the archive's size on disk gives no hint of how large the document inside is.
        EXPECT_LT (file.getSize(), 4096) << "small on disk";

        const auto destination = home().getChildFile (juce::String (c.name).upToFirstOccurrenceOf (".", false, false));
        // A marker value: a refused import must leave the caller's list as it was, neither cleared
        // nor added to.
        juce::StringArray names { "untouched" };
        const auto result = dawsession::importDawproject (*engine, file, destination, &names);

        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), juce::String::fromUTF8 ("couldn't read ") + c.name
                                                 + juce::String::fromUTF8 (" \xe2\x80\x94 is it a .dawproject? Its project.xml does not parse as XML (")
                                                 + c.cause + ").");
        EXPECT_EQ (names, juce::StringArray ({ "untouched" }));
        EXPECT_FALSE (destination.exists());
    }
}
