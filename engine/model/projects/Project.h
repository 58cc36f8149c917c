#pragma once

#include "ProjectItem.h"

#include <memory>

namespace tracktion::engine
{
class Engine;
class ProjectManager;
class SearchOperation;

/** A project: a library of edits and media kept in one file (a project folder's
    "library.tracktion"). The file is the XML of a "PROJECT" tree with the 32-bit project
    id and an "ITEMS" list; whatever else a file holds is kept and written back as it was.
    Item ids embed the project id, so giving the project a fresh id re-keys every item. */
class Project : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Project>;

    /** Opens the project in a file; a missing or unreadable file gives a project without
        an id (not valid) until it is given one. */
    Project (Engine&, ProjectManager&, const juce::File& projectFile);
    ~Project() override;

    Engine& engine;
    ProjectManager& projectManager;

    const juce::File& getProjectFile() const noexcept  { return file; }
    /** The project's folder: where new edits go and relative item paths start. */
    juce::File getDefaultDirectory() const             { return file.getParentDirectory(); }
    /** Creates the project's folder when missing; answers whether it exists. */
    bool createDefaultFolders();

    /** The 32-bit project id (0 for none). */
    int getProjectID() const;
    /** True when the project has an id: it was read from its file or given a fresh one. */
    bool isValid() const                               { return getProjectID() != 0; }
    /** Gives the project an id that no project the manager knows has. */
    void createNewProjectId();

    juce::String getName() const;
    void setName (const juce::String&);

    /** Writes the file (through a temporary file beside it); false when the project is not
        valid or the file could not be written. */
    bool save();
    bool hasChangedSinceSaved() const noexcept         { return changed; }

    //==============================================================================
    int getNumProjectItems() const                     { return items.size(); }
    ProjectItem::Ptr getProjectItemAt (int index) const { return items[index]; }
    /** Every item, in list order. */
    juce::ReferenceCountedArray<ProjectItem> getAllProjectItems() const { return items; }
    juce::Array<ProjectItemID> getAllProjectItemIDs() const;

    /** The item with an id of this project; null for another project's id. */
    ProjectItem::Ptr getProjectItemForID (ProjectItemID) const;
    /** The first item whose source is this file. */
    ProjectItem::Ptr getProjectItemForFile (const juce::File&) const;

    /** Adds an item for a file, first in the list or last. When the file is already an
        item of that type, that item is answered and nothing is added. */
    ProjectItem::Ptr createNewItem (const juce::File&, const juce::String& type, const juce::String& name,
                                    const juce::String& description, ProjectItem::Category, bool addAtTopOfList);

    /** A new edit item with a file name in the project's folder that is not yet taken.
        The file itself is not written. */
    ProjectItem::Ptr createNewEdit();

    /** Removes an item; its file is deleted only when asked. False for an unknown id. */
    bool removeProjectItem (ProjectItemID, bool deleteSourceMaterial);

    /** The ids of the items the search accepts, in list order. */
    juce::Array<ProjectItemID> searchFor (SearchOperation&) const;

    /** Called by items when they change. */
    void itemChanged()                                 { changed = true; }

    juce::ValueTree state;

private:
    const juce::File file;
    juce::ReferenceCountedArray<ProjectItem> items;
    bool changed = false;

    void load();
    juce::ValueTree getItemsTree();
    int createNewItemID() const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Project)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Project)
};

} // namespace tracktion::engine
