/*
 * Gives typed access to one library entry stored as tree properties, and reports each change to
 * the owning project so that it knows it needs saving. The link to the project is weak, because an
 * item can be held longer than its project. File paths and categories are converted to and from
 * text on the way.
 */
#include "ProjectItem.h"
#include "../NameLimits.h"
#include "Project.h"
#include "ProjectIdentifiers.h"
#include "engine/io/CheckedNumbers.h"

namespace tracktion::engine
{

// The folder is copied here so that relative paths still resolve once the project has gone.
ProjectItem::ProjectItem (Project& p, const juce::ValueTree& v)
    : state (v), project (&p), projectFolder (p.getDefaultDirectory())
{
}

ProjectItem::~ProjectItem() = default;

Project* ProjectItem::getProject() const        { return project.get(); }

ProjectItemID ProjectItem::getID() const
{
    // The project's half is fetched at each call and not stored in the item, so a new project id
    // takes effect at once.
    if (auto* p = project.get())
        return { p->getProjectID(), checked::toInt (state[projectids::id]) };
    return {};
}

void ProjectItem::changed()
{
    // After the project has gone, setters still change the tree, but nobody is told.
    if (auto* p = project.get())
        p->itemChanged();
}

juce::String ProjectItem::getType() const               { return state[projectids::type].toString(); }
juce::String ProjectItem::getName() const               { return state[projectids::name].toString(); }
juce::String ProjectItem::getDescription() const        { return state[projectids::description].toString(); }
double ProjectItem::getLength() const                   { return (double) state.getProperty (projectids::length, 0.0); }

void ProjectItem::setName (const juce::String& n)
{
    state.setProperty (projectids::name, names::withoutControls (n), nullptr);
    changed();
}

void ProjectItem::setDescription (const juce::String& d)
{
    state.setProperty (projectids::description, d, nullptr);
    changed();
}

void ProjectItem::setLength (double seconds)
{
    // Negative lengths become 0. So does NaN, because 0.0 comes first and std::max returns its
    // first argument when the comparison is false.
    state.setProperty (projectids::length, std::max (0.0, seconds), nullptr);
    changed();
}

ProjectItem::Category ProjectItem::getCategory() const
{
    return categoryFromString (state[projectids::category].toString());
}

void ProjectItem::setCategory (Category c)
{
    state.setProperty (projectids::category, categoryToString (c), nullptr);
    changed();
}

juce::File ProjectItem::getSourceFile() const
{
    auto path = state[projectids::file].toString();

    // No stored path gives an empty File; resolving it would give the project folder itself.
    if (path.isEmpty())
        return {};

    if (juce::File::isAbsolutePath (path))
        return juce::File (path);

    return projectFolder.getChildFile (path);
}

// With the folder /Music/Song, the file /Music/Song/audio/a.wav is stored as "audio/a.wav", while
// /Music/b.wav keeps its full path.
void ProjectItem::setSourceFile (const juce::File& f)
{
    // Only files inside the folder are stored relatively: a path climbing out with ".."
    // would point somewhere else once the folder is copied or moved.
    auto path = f.isAChildOf (projectFolder) ? f.getRelativePathFrom (projectFolder) : f.getFullPathName();
    state.setProperty (projectids::file, path, nullptr);
    changed();
}

bool ProjectItem::matchesKeyword (const juce::String& keyword) const
{
    // Only the last part of the path is searched, so a keyword that matches just a folder name
    // finds nothing.
    return getName().containsIgnoreCase (keyword)
        || getDescription().containsIgnoreCase (keyword)
        || getType().containsIgnoreCase (keyword)
        || getSourceFile().getFileName().containsIgnoreCase (keyword);
}

namespace project_item_detail
{
    // One row of the table used for both directions of the conversion. A category without a row
    // would be written as "none" and lost on the next load.
    struct CategoryName
    {
        ProjectItem::Category category;
        const char* name;
    };

    static constexpr CategoryName categoryNames[] = {
        { ProjectItem::Category::none, "none" },         { ProjectItem::Category::edit, "edit" },
        { ProjectItem::Category::imported, "imported" }, { ProjectItem::Category::recorded, "recorded" },
        { ProjectItem::Category::rendered, "rendered" }, { ProjectItem::Category::exports, "exports" },
        { ProjectItem::Category::frozen, "frozen" },     { ProjectItem::Category::video, "video" }
    };
}

juce::String ProjectItem::categoryToString (Category c)
{
    for (auto& n : project_item_detail::categoryNames)
        if (n.category == c)
            return n.name;
    return "none";
}

ProjectItem::Category ProjectItem::categoryFromString (const juce::String& s)
{
    // The comparison is case-sensitive. Unknown or missing text reads as none, but the stored text
    // stays until a category is set.
    for (auto& n : project_item_detail::categoryNames)
        if (s == n.name)
            return n.category;
    return Category::none;
}

} // namespace tracktion::engine
