/*
 * Keeps the user's list of known projects, a tree of folders and file entries stored as XML text
 * in the engine's settings, and the project objects opened from it. The list is read on first use,
 * and lookups by id or file go through it and open projects as needed. Each file is meant to have
 * one shared open object, so callers see each other's unsaved changes. Adding or removing a
 * project writes the list back at once.
 */
#include "ProjectManager.h"
#include "ProjectIdentifiers.h"
#include "../Engine.h"
#include "../../io/SafeParse.h"
#include "../../io/XmlWriter.h"

#include <map>

namespace tracktion::engine
{

namespace project_manager_detail
{
    static constexpr const char* listSettingKey = "projectList";

    // Walks the folders depth first and appends the entries in list order. The collected trees
    // refer to the list's own nodes, so a caller can use them to change the list.
    static void collectEntries (const juce::ValueTree& folder, juce::Array<juce::ValueTree>& out)
    {
        for (auto child : folder)
        {
            if (child.hasType (projectids::PROJECTFILE))
                out.add (child);
            else if (child.hasType (projectids::FOLDER))
                collectEntries (child, out);
        }
    }

    // A folder is tested before the ones inside it, and its inner folders before its next sibling.
    // If inactive A contains active A1 and is followed by active B, A1 is the answer.
    static juce::ValueTree findActiveFolder (const juce::ValueTree& parent)
    {
        for (auto child : parent)
        {
            if (! child.hasType (projectids::FOLDER))
                continue;
            if ((bool) child[projectids::active])
                return child;
            if (auto inner = findActiveFolder (child); inner.isValid())
                return inner;
        }
        return {};
    }
}

ProjectManager::ProjectManager (Engine& e) : engine (e) {}
ProjectManager::~ProjectManager() = default;

void ProjectManager::loadList()
{
    // Reading happens once; a second read would throw away changes not yet saved. Anything that
    // uses the folders directly must call this first.
    if (folders.isValid())
        return;

    auto text = engine.getPropertyStorage().getCustomProperty (project_manager_detail::listSettingKey).toString();

    if (auto xml = tracktion::engine::safeParseXml (text); xml != nullptr && xml->hasTagName (projectids::PROJECTLIST.toString()))
        folders = juce::ValueTree::fromXml (*xml);
    else
        folders = juce::ValueTree (projectids::PROJECTLIST);
}

void ProjectManager::saveList()
{
    // Without this, a save before the first read would replace the stored list with an empty one.
    loadList();
    auto& storage = engine.getPropertyStorage();
    storage.setCustomProperty (project_manager_detail::listSettingKey, tracktion::engine::xml::toString (folders));
    storage.flushSettingsToDisk();
}

juce::ValueTree ProjectManager::getActiveProjectsFolder()
{
    loadList();

    if (auto active = project_manager_detail::findActiveFolder (folders); active.isValid())
        return active;

    // No folder is marked active, so one is added at the end of the top level. It is not saved
    // here; a caller that wants to keep it must save the list.
    juce::ValueTree folder (projectids::FOLDER);
    folder.setProperty (projectids::name, "Projects", nullptr);
    folder.setProperty (projectids::active, true, nullptr);
    folders.addChild (folder, -1, nullptr);
    return folder;
}

// Being const, this can't load the list, so callers do that first. Entries with a relative path
// are passed over, since juce::File expects an absolute one.
juce::ValueTree ProjectManager::findListEntry (const juce::File& f) const
{
    juce::Array<juce::ValueTree> entries;
    project_manager_detail::collectEntries (folders, entries);

    for (auto& e : entries)
        if (juce::File::isAbsolutePath (e[projectids::path].toString()) && juce::File (e[projectids::path].toString()) == f)
            return e;

    return {};
}

Project::Ptr ProjectManager::getOpenProject (const juce::File& f)
{
    for (auto* p : openProjects)
        if (p->getProjectFile() == f)
            return p;

    // The project is kept even when its file gave no id, so callers that need a valid one must
    // check.
    return openProjects.add (new Project (engine, *this, f));
}

// The result follows list order, and a file listed twice appears twice as the same object.
juce::ReferenceCountedArray<Project> ProjectManager::getAllProjects()
{
    loadList();
    juce::Array<juce::ValueTree> entries;
    project_manager_detail::collectEntries (folders, entries);

    // The open projects by file, so that a long list is not compared entry by entry with
    // every open project.
    std::map<juce::String, Project*> openByPath;
    for (auto* p : openProjects)
        openByPath.emplace (p->getProjectFile().getFullPathName(), p);

    juce::ReferenceCountedArray<Project> result;
    for (auto& e : entries)
    {
        auto path = e[projectids::path].toString();
        if (! juce::File::isAbsolutePath (path))
            continue;

        const juce::File f (path);
        // The lookup uses the path as juce::File writes it, the same form as the keys, not the raw
        // text of the entry.
        auto known = openByPath.find (f.getFullPathName());

        if (known != openByPath.end())
        {
            result.add (known->second);
        }
        else
        {
            // This compares as files, so paths that differ only in case still share a project on
            // platforms where juce::File ignores case.
            auto opened = getOpenProject (f);
            openByPath.emplace (f.getFullPathName(), opened.get());
            result.add (opened);
        }
    }
    return result;
}

Project::Ptr ProjectManager::findProjectWithFile (const juce::File& f)
{
    loadList();
    // A project that is open but not in the list is not found.
    return findListEntry (f).isValid() ? getOpenProject (f) : nullptr;
}

Project::Ptr ProjectManager::findProjectWithId (int projectID)
{
    // Zero means no id, and would otherwise match a project whose file could not be read.
    if (projectID == 0)
        return {};

    for (auto p : getAllProjects())
        if (p->getProjectID() == projectID)
            return p;

    return {};
}

Project::Ptr ProjectManager::addProjectToList (const juce::File& f, bool createNew, juce::ValueTree folder, int index)
{
    // This also loads the list, which the folder check below relies on. For a listed project, the
    // folder and index are ignored.
    if (auto existing = findProjectWithFile (f))
        return existing;

    if (createNew && ! f.exists())
    {
        // This object only writes the file and is then dropped; the shared one is read back from
        // disk below. An existing file is never replaced here.
        Project::Ptr fresh (new Project (engine, *this, f));
        fresh->createNewProjectId();
        if (! fresh->save())
            return {};
    }

    auto project = getOpenProject (f);
    if (! project->isValid())
    {
        // Dropped again so that a later attempt reads the file anew.
        openProjects.removeObject (project.get());
        return {};
    }

    // The list's root is not a child of itself, so passing it also selects the active folder.
    if (! folder.isValid() || ! folder.isAChildOf (folders))
        folder = getActiveProjectsFolder();

    juce::ValueTree entry (projectids::PROJECTFILE);
    entry.setProperty (projectids::path, f.getFullPathName(), nullptr);
    folder.addChild (entry, index, nullptr);
    saveList();
    return project;
}

void ProjectManager::removeProjectFromList (const juce::File& f)
{
    loadList();

    // Repeats until no entry is left, as the same file may be listed more than once.
    for (auto entry = findListEntry (f); entry.isValid(); entry = findListEntry (f))
        entry.getParent().removeChild (entry, nullptr);

    // Runs backwards because removing shifts the later indexes. A caller holding the project keeps
    // its object, but the next opening of the file creates a new one.
    for (int i = openProjects.size(); --i >= 0;)
        if (openProjects[i]->getProjectFile() == f)
            openProjects.remove (i);

    saveList();
}

ProjectItem::Ptr ProjectManager::getProjectItem (ProjectItemID id)
{
    if (auto p = findProjectWithId (id.getProjectID()))
        return p->getProjectItemForID (id);

    return {};
}

std::unique_ptr<SearchOperation> ProjectManager::createSearchForKeywords (const juce::String& keywords)
{
    // The qualified name is needed: a plain call would find this method and recurse without end.
    return tracktion::engine::createSearchForKeywords (keywords);
}

} // namespace tracktion::engine
