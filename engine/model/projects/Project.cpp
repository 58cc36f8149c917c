/*
 * Holds a library as two structures that must stay in step: the tree that is written to the file,
 * and a list of item objects, each viewing one child of that tree. Loading builds the list from
 * the tree; adding and removing items changes both. Edits stay in memory and set a changed flag
 * until a save succeeds. Adding items and saving both need a project id first.
 */
#include "Project.h"
#include "../NameLimits.h"
#include "ProjectIdentifiers.h"
#include "ProjectManager.h"
#include "SearchOperation.h"
#include "../../io/SafeParse.h"
#include "../../io/XmlWriter.h"
#include "engine/io/CheckedNumbers.h"

namespace tracktion::engine
{

// The state starts as an empty PROJECT tree, so a file that can't be used still leaves a tree to
// work on, with no id.
Project::Project (Engine& e, ProjectManager& pm, const juce::File& f)
    : engine (e), projectManager (pm), state (projectids::PROJECT), file (f)
{
    load();
}

Project::~Project()
{
    // Items held elsewhere can outlive the project. Clearing this makes their weak references read
    // null before the members are destroyed.
    masterReference.clear();
}

void Project::load()
{
    if (file.existsAsFile())
        if (auto xml = tracktion::engine::safeParseXml (file))
            if (xml->hasTagName (projectids::PROJECT.toString()))
                state = juce::ValueTree::fromXml (*xml);

    // Children of other types stay in the tree and are saved again, but get no object. An index in
    // the item list can therefore differ from the index in the tree.
    for (auto child : getItemsTree())
        if (child.hasType (projectids::ITEM))
            items.add (new ProjectItem (*this, child));
}

juce::ValueTree Project::getItemsTree()
{
    return state.getOrCreateChildWithName (projectids::ITEMS, nullptr);
}

bool Project::createDefaultFolders()
{
    return getDefaultDirectory().createDirectory().wasOk();
}

int Project::getProjectID() const
{
    // Properties loaded from XML arrive as text, hence the conversion.
    return checked::toInt (state[projectids::projectId]);
}

void Project::createNewProjectId()
{
    auto taken = [this] (int candidate)
    {
        // Counting the current id as taken makes sure the id changes. For a project without one,
        // it also rules out 0.
        if (candidate == getProjectID())
            return true;

        // This opens every listed project that is not open yet, so it can read many files.
        for (auto p : projectManager.getAllProjects())
            if (p != this && p->getProjectID() == candidate)
                return true;

        return false;
    };

    // Random 31-bit ids from the system, so copies made on other machines are unlikely to
    // meet; the loop only guards against the ones this engine knows.
    int id = 0;
    do
        id = ProjectItemID::createNewID (0).getItemID();
    while (taken (id));

    state.setProperty (projectids::projectId, id, nullptr);
    changed = true;
}

juce::String Project::getName() const
{
    auto n = state[projectids::name].toString();
    // Without a stored name the folder's name is used, so Music/Song/library.tracktion reads as
    // "Song".
    return n.isNotEmpty() ? n : getDefaultDirectory().getFileName();
}

void Project::setName (const juce::String& n)
{
    state.setProperty (projectids::name, names::withoutControls (n), nullptr);
    changed = true;
}

bool Project::save()
{
    if (! isValid() || ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    auto xml = state.createXml();
    if (xml == nullptr)
        return false;

    if (! tracktion::engine::xml::writeTo (*xml, file))
        return false;

    // Reached only after a successful write, so a failed save still counts as unsaved changes.
    changed = false;
    return true;
}

//==============================================================================
juce::Array<ProjectItemID> Project::getAllProjectItemIDs() const
{
    juce::Array<ProjectItemID> ids;
    for (auto* item : items)
        ids.add (item->getID());
    return ids;
}

ProjectItem::Ptr Project::getProjectItemForID (ProjectItemID id) const
{
    if (! id.isValid() || id.getProjectID() != getProjectID())
        return {};

    // The project half of the id was matched above, so comparing the item half is enough.
    for (auto* item : items)
        if (checked::toInt (item->state[projectids::id]) == id.getItemID())
            return item;

    return {};
}

ProjectItem::Ptr Project::getProjectItemForFile (const juce::File& f) const
{
    for (auto* item : items)
        if (item->getSourceFile() == f)
            return item;

    return {};
}

int Project::createNewItemID() const
{
    for (;;)
    {
        auto id = ProjectItemID::createNewID (getProjectID()).getItemID();
        if (getProjectItemForID ({ getProjectID(), id }) == nullptr)
            return id;
    }
}

ProjectItem::Ptr Project::createNewItem (const juce::File& f, const juce::String& type, const juce::String& name,
                                         const juce::String& description, ProjectItem::Category category,
                                         bool addAtTopOfList)
{
    if (! isValid())
        return {};

    // An item already there is returned as it is: the name, description, category and position
    // passed in are ignored.
    for (auto* item : items)
        if (item->getType() == type && item->getSourceFile() == f)
            return item;

    juce::ValueTree v (projectids::ITEM);
    v.setProperty (projectids::id, createNewItemID(), nullptr);
    v.setProperty (projectids::type, type, nullptr);

    auto index = addAtTopOfList ? 0 : items.size();
    // The item and v share the same tree data, so the setters below fill in the tree that is added
    // to the list afterwards.
    auto* item = items.insert (index, new ProjectItem (*this, v));
    item->setName (name);
    item->setDescription (description);
    item->setCategory (category);
    item->setSourceFile (f);

    // Item trees may sit among foreign children, so the tree position follows the
    // neighbour in the item list rather than the list index.
    auto list = getItemsTree();
    // If the tree holds a foreign child, A and B, the list is now new, A, B. A has tree index 1,
    // so the new tree goes to 1, after the foreign child and before A. An index of -1 appends.
    auto treeIndex = addAtTopOfList ? (items.size() > 1 ? list.indexOf (items[1]->state) : 0) : -1;
    list.addChild (v, treeIndex, nullptr);
    changed = true;
    return item;
}

ProjectItem::Ptr Project::createNewEdit()
{
    auto folder = getDefaultDirectory();

    for (int n = 1;; ++n)
    {
        auto name = "Edit " + juce::String (n);
        auto f = folder.getChildFile (name + ".tracktionedit");

        // Both checks are needed because a new edit's file is not written here. With "Edit 1" on
        // disk and "Edit 2" only an item, the result is "Edit 3".
        if (! f.exists() && getProjectItemForFile (f) == nullptr)
            return createNewItem (f, ProjectItem::editItemType, name, {}, ProjectItem::Category::edit, false);
    }
}

bool Project::removeProjectItem (ProjectItemID id, bool deleteSourceMaterial)
{
    auto item = getProjectItemForID (id);
    if (item == nullptr)
        return false;

    // The path is read while the item is still in place. The pointer above keeps the item alive
    // through its removal from the list.
    auto source = item->getSourceFile();
    getItemsTree().removeChild (item->state, nullptr);
    items.removeObject (item.get());
    changed = true;

    if (deleteSourceMaterial && source.existsAsFile())
        source.deleteFile();

    // True means the item was removed; it doesn't tell whether the file could be deleted.
    return true;
}

juce::Array<ProjectItemID> Project::searchFor (SearchOperation& search) const
{
    juce::Array<ProjectItemID> found;
    for (auto* item : items)
        if (search.matches (*item))
            found.add (item->getID());
    return found;
}

} // namespace tracktion::engine
