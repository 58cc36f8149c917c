#pragma once

#include "../ProjectItemID.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace tracktion::engine
{
class Edit;

/** The source property of a clip or take ("source" by default), which names its file in
    one of three forms: a project item id ("pid/iid"), an absolute path, or a path
    relative to the folder of the edit file (always written starting with "./" or "../",
    so it never reads as an item id). */
class SourceFileReference
{
public:
    /** What a reference needs to turn its text into a file. */
    struct Context
    {
        juce::File editFile;
        /** Finds the file of a project item; empty or answering no file when projects
            are not available. */
        std::function<juce::File (ProjectItemID)> findProjectItemFile;
    };

    SourceFileReference (juce::ValueTree state, juce::UndoManager*, Context,
                         const juce::Identifier& property);

    /** A reference in an edit: relative paths resolve against the edit's file. */
    SourceFileReference (Edit&, juce::ValueTree state, const juce::Identifier& property);

    /** The file named; none when the text is empty or names nothing that can be found. */
    juce::File getFile() const;

    juce::String getSource() const;
    bool isUsingProjectReference() const;
    ProjectItemID getSourceProjectItemID() const;

    /** Names a file directly: relative to the edit file's folder when asked and the edit
        has a file, else by its absolute path. */
    void setToDirectFileReference (const juce::File&, bool useRelativePath);
    void setToProjectFileReference (ProjectItemID);

    /** Turns a source text into a file with the given context. */
    static juce::File resolve (const juce::String& source, const Context&);
    /** The text that names a file: relative to the edit file's folder when asked and possible. */
    static juce::String pathFor (const juce::File&, const juce::File& editFile, bool useRelativePath);

    static Context contextFor (Edit&);

private:
    juce::ValueTree state;
    juce::UndoManager* undoManager;
    Context context;
    juce::Identifier property;
};

} // namespace tracktion::engine
