#include "TakeFiles.h"
#include "TakeFileStream.h"

#include "../model/Edit.h"
#include "../model/Engine.h"
#include "../model/clips/SourceFileReference.h"
#include "../model/projects/ProjectManager.h"

namespace tracktion::engine::takefiles
{

namespace takefiles_detail
{
    juce::File projectFolderOf (const Edit& edit)
    {
        auto editFile = edit.getEditFile();
        if (editFile != juce::File())
            return editFile.getParentDirectory();
        return edit.getTempDirectory (false);
    }

    Project::Ptr projectOf (Edit& edit)
    {
        auto id = edit.getProjectItemID();
        if (id.isInvalid())
            return {};
        return edit.engine.getProjectManager().findProjectWithId (id.getProjectID());
    }
}

using namespace takefiles_detail;

juce::String expandPattern (const Edit& edit, const juce::String& pattern, const juce::String& trackName)
{
    auto folder = projectFolderOf (edit);
    auto base = pattern.replace ("%projectdir%", folder.getFullPathName())
                       .replace ("%edit%", juce::File::createLegalFileName (edit.getName()))
                       .replace ("%track%", juce::File::createLegalFileName (trackName));
    return juce::File::isAbsolutePath (base) ? base : folder.getChildFile (base).getFullPathName();
}

juce::File firstFreeFile (const juce::String& base, const juce::String& extension)
{
    const bool numbered = base.contains ("%take%");
    auto ext = extension.startsWithChar ('.') || extension.isEmpty() ? extension : "." + extension;

    for (int take = 1;; ++take)
    {
        auto name = numbered ? base.replace ("%take%", juce::String (take))
                             : (take == 1 ? base : base + "_" + juce::String (take));

        juce::File f (name + ext);
        if (! f.exists())
            return f;
    }
}

juce::File chooseTakeFile (const Edit& edit, const juce::String& pattern, const juce::String& trackName,
                           const juce::String& extension)
{
    return firstFreeFile (expandPattern (edit, pattern, trackName), extension);
}

std::unique_ptr<juce::AudioFormatWriter> openTakeWriter (const juce::File& file, juce::AudioFormat& format, double sampleRate,
                                                         int numChannels, int bitDepth, juce::String& error,
                                                         TakeFileStream** streamOut)
{
    auto fail = [&] (const juce::String& why) -> std::unique_ptr<juce::AudioFormatWriter>
    {
        error = "Cannot record into \"" + file.getFullPathName() + "\": " + why;
        return {};
    };

    auto folder = file.getParentDirectory();
    if (folder.existsAsFile())
        return fail ("a file named \"" + folder.getFileName() + "\" stands where its folder should be");
    if (! folder.createDirectory())
        return fail ("its folder cannot be made");
    if (file.exists())
        return fail ("the file exists already");

    auto stream = std::make_unique<TakeFileStream> (file);
    if (stream->getError().isNotEmpty())
        return fail ("the file cannot be made (" + stream->getError() + ")");
    if (streamOut != nullptr)
        *streamOut = stream.get();

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels,
                                                                              bitDepth, {}, 0));
    if (writer == nullptr)
    {
        stream.reset();
        file.deleteFile();
        return fail ("the format cannot write " + juce::String (bitDepth) + "-bit audio at this rate");
    }

    stream.release();  // the writer owns it now
    return writer;
}

juce::AudioFormat* findFormat (juce::AudioFormatManager& formats, const juce::String& formatName)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (formats.getKnownFormat (i)->getFormatName() == formatName)
            return formats.getKnownFormat (i);
    return formats.findFormatForFileExtension ("wav");
}

juce::String registerTake (Edit& edit, const juce::File& file, const juce::String& itemName)
{
    if (auto project = projectOf (edit))
        if (auto item = project->createNewItem (file, ProjectItem::waveItemType, itemName, {},
                                                ProjectItem::Category::recorded, false))
            return item->getID().toString();

    return SourceFileReference::pathFor (file, edit.getEditFile(), true);
}

void deleteTakes (Edit& edit, const juce::Array<juce::File>& files)
{
    auto project = projectOf (edit);

    for (auto& f : files)
    {
        if (project != nullptr)
            if (auto item = project->getProjectItemForFile (f))
                project->removeProjectItem (item->getID(), false);
        f.deleteFile();
    }
}

} // namespace tracktion::engine::takefiles
