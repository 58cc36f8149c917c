#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tracktion::engine
{
class ProjectItem;

/** A test applied to library items; searches are built from keyword text with
    createSearchForKeywords. */
class SearchOperation
{
public:
    virtual ~SearchOperation() = default;
    virtual bool matches (const ProjectItem&) const = 0;
};

/** Builds a search from keywords. Words must all occur (in an item's name, description,
    type or file name, ignoring case); "or" between words accepts either side; a word
    written with a leading "-" or after "not" must not occur; double quotes keep a phrase
    together. Null when the text holds no keyword. */
std::unique_ptr<SearchOperation> createSearchForKeywords (const juce::String& keywords);

} // namespace tracktion::engine
