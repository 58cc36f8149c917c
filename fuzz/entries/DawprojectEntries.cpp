// DAWproject files, as the program imports them: the whole archive through importDawproject,
// and a project.xml alone, stored in an archive, through readProjectXml and the edit builder.
#include "fuzz/FuzzEntries.h"
#include "FuzzScratch.h"

#include "daw/session/DawprojectImport.h"
#include "engine/io/dawproject/DAWproject.h"

namespace te = tracktion::engine;

namespace fuzz_dawproject_detail
{
    static juce::File audioFolder()
    {
        auto folder = fuzzscratch::folder().getChildFile ("dawproject/audio");
        folder.createDirectory();
        return folder;
    }
}

void fuzz_dawproject_archive (const uint8_t* data, size_t size)
{
    const auto file = fuzzscratch::write ("dawproject/opened.dawproject", data, size);
    const auto destination = fuzzscratch::folder().getChildFile ("dawproject/imported");
    // The import starts from a missing folder, so nothing an earlier input unpacked can affect
    // this one.
    destination.deleteRecursively();

    juce::StringArray names;
    dawsession::DawprojectImportReport report;
    dawsession::importDawproject (fuzzscratch::engine(), file, destination, &names, &report);
    fuzzscratch::settle();
    destination.deleteRecursively();
}

void fuzz_dawproject_xml (const uint8_t* data, size_t size)
{
    auto& engine = fuzzscratch::engine();

    juce::MemoryOutputStream archive;
    {
        juce::ZipFile::Builder builder;
        // Level 0 stores the bytes uncompressed, and the fixed time keeps the archive identical
        // for identical input. The stream only refers to data, and the builder owns and deletes
        // it.
        builder.addEntry (new juce::MemoryInputStream (data, size, false), 0, "project.xml", juce::Time (0));
        builder.writeToStream (archive, nullptr);
    }

    // The zip reads straight from the archive's buffer without a copy, so archive has to outlive
    // it; being declared first, it is destroyed last.
    juce::ZipFile zip (new juce::MemoryInputStream (archive.getData(), archive.getDataSize(), false), true);
    juce::String failure;
    auto project = te::dawproject::readProjectXml (zip, juce::File(), &failure);

    // Projects that cannot be read or are refused end here, before an edit is built.
    if (project == nullptr || te::dawproject::projectRefusal (engine, *project).isNotEmpty())
        return;

    te::dawproject::namedArchiveMedia (*project);
    te::dawproject::ImportReport report;
    auto edit = te::dawproject::createEditFromProjectXml (engine, *project, fuzz_dawproject_detail::audioFolder(),
                                                           te::Edit::EditRole::forEditing, &report);
    // The edit goes before settle() runs, so messages posted during its teardown can be delivered
    // too.
    edit.reset();
    fuzzscratch::settle();
}
