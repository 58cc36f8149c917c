/*
 * Keeps the name of a media file as text in one property of a value tree and works out the file
 * anew on each request. Reading passes the text through resolve, while writing stores either an
 * item id or the text pathFor builds. Both directions use the context taken at construction, so a
 * change of the edit's file is not seen by a reference that already exists.
 */
#include "SourceFileReference.h"
#include "ClipIdentifiers.h"
#include "../Edit.h"
#include "../projects/ProjectManager.h"

namespace tracktion::engine
{

SourceFileReference::SourceFileReference (juce::ValueTree s, juce::UndoManager* um, Context c,
                                          const juce::Identifier& prop)
    : state (std::move (s)), undoManager (um), context (std::move (c)), property (prop)
{
}

SourceFileReference::SourceFileReference (Edit& edit, juce::ValueTree s, const juce::Identifier& prop)
    : SourceFileReference (std::move (s), &edit.getUndoManager(), contextFor (edit), prop)
{
}

SourceFileReference::Context SourceFileReference::contextFor (Edit& edit)
{
    Context c;
    c.editFile = edit.getEditFile();

    if (auto resolver = edit.filePathResolver)
        c.findProjectItemFile = [resolver] (ProjectItemID id) { return resolver (id.toString()); };
    else
        // Without a resolver of its own, an edit finds items in the projects its engine knows.
        c.findProjectItemFile = [&projects = edit.engine.getProjectManager()] (ProjectItemID id)
        {
            auto item = projects.getProjectItem (id);
            return item != nullptr ? item->getSourceFile() : juce::File();
        };

    return c;
}

juce::String SourceFileReference::getSource() const
{
    return state[property].toString();
}

ProjectItemID SourceFileReference::getSourceProjectItemID() const
{
    return ProjectItemID (getSource());
}

bool SourceFileReference::isUsingProjectReference() const
{
    return getSourceProjectItemID().isValid();
}

juce::File SourceFileReference::getFile() const
{
    return resolve (getSource(), context);
}

juce::File SourceFileReference::resolve (const juce::String& sourceIn, const Context& c)
{
    auto source = sourceIn.trim();

    if (source.isEmpty())
        return {};

    if (juce::File::isAbsolutePath (source))
        return juce::File (source);

    // Text that reads as an id is settled here: when no file is found for it the answer is no
    // file, and it is not tried as a relative path.
    if (auto id = ProjectItemID (source); id.isValid())
        return c.findProjectItemFile ? c.findProjectItemFile (id) : juce::File();

    if (c.editFile == juce::File())
        return {};

    return c.editFile.getParentDirectory().getChildFile (source);
}

// For an edit in /music/song, the file /music/song/audio/k.wav gives "./audio/k.wav" and
// /music/other/k.wav gives "../other/k.wav". An edit without a file has no folder to start from,
// so the absolute path is used.
juce::String SourceFileReference::pathFor (const juce::File& f, const juce::File& editFile, bool useRelativePath)
{
    if (! useRelativePath || editFile == juce::File())
        return f.getFullPathName();

    auto rel = f.getRelativePathFrom (editFile.getParentDirectory());

    // getRelativePathFrom falls back to the full path when no relative path exists.
    if (juce::File::isAbsolutePath (rel))
        return rel;

    return rel.startsWith ("..") ? rel : "./" + rel;
}

void SourceFileReference::setToDirectFileReference (const juce::File& f, bool useRelativePath)
{
    state.setProperty (property, pathFor (f, context.editFile, useRelativePath), undoManager);
}

void SourceFileReference::setToProjectFileReference (ProjectItemID id)
{
    state.setProperty (property, id.toString(), undoManager);
}

} // namespace tracktion::engine
