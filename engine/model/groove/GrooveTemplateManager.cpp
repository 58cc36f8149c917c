/*
 * Keeps an ordered list of owned templates and gives out plain pointers into it, found by index or
 * name. Additions and replacements pass through one update path, which settles the name before the
 * list changes, so a lookup by name has one match at most.
 */
#include "GrooveTemplateManager.h"

namespace tracktion::engine
{
const GrooveTemplate* GrooveTemplateManager::getTemplate (int index) const
{
    return index >= 0 && index < getNumTemplates() ? templates[(size_t) index].get() : nullptr;
}

juce::StringArray GrooveTemplateManager::getTemplateNames() const
{
    juce::StringArray names;
    for (auto& t : templates)
        names.add (t->getName());
    return names;
}

const GrooveTemplate* GrooveTemplateManager::getTemplateByName (const juce::String& name) const
{
    for (auto& t : templates)
        if (t->getName() == name)
            return t.get();

    return nullptr;
}

juce::String GrooveTemplateManager::uniqueName (const juce::String& wanted, int ignoreIndex) const
{
    auto taken = [&] (const juce::String& n)
    {
        for (int i = 0; i < getNumTemplates(); ++i)
            if (i != ignoreIndex && templates[(size_t) i]->getName() == n)
                return true;
        return false;
    };

    auto name = wanted;
    // The number is put after the wanted name each time: with "Swing" and "Swing 2" taken, the
    // result is "Swing 3".
    for (int suffix = 2; taken (name); ++suffix)
        name = wanted + " " + juce::String (suffix);

    return name;
}

void GrooveTemplateManager::updateTemplate (int index, const GrooveTemplate& t)
{
    const bool replacing = index >= 0 && index < getNumTemplates();
    auto copy = std::make_unique<GrooveTemplate> (t);
    // A template being replaced doesn't count as a clash with itself, so it can keep its name.
    copy->setName (uniqueName (t.getName(), replacing ? index : -1));

    if (replacing)
        *templates[(size_t) index] = *copy;
    else
        templates.push_back (std::move (copy));
}

// Frees the template, ending pointers to it, and moves later ones down an index.
void GrooveTemplateManager::deleteTemplate (int index)
{
    if (index >= 0 && index < getNumTemplates())
        templates.erase (templates.begin() + index);
}
}
