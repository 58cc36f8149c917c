#pragma once

#include "GrooveTemplate.h"

#include <memory>
#include <type_traits>

namespace tracktion::engine
{
/** The engine's pool of groove templates, listed by name in the order they were added.
    Templates live for the engine's lifetime; the workstation fills the pool from its groove
    folder at start-up. */
class GrooveTemplateManager
{
public:
    GrooveTemplateManager() = default;

    /** The pool of an engine (it keeps nothing of the engine). */
    template <typename EngineType>
        requires (! std::is_same_v<std::remove_cvref_t<EngineType>, GrooveTemplateManager>)
    explicit GrooveTemplateManager (EngineType&) {}

    GrooveTemplateManager (const GrooveTemplateManager&) = delete;
    GrooveTemplateManager& operator= (const GrooveTemplateManager&) = delete;

    /** Whether the pool offers grooves with a strength (the workstation switches this on). */
    void useParameterizedGrooves (bool b)              { parameterized = b; }
    bool areGroovesParameterized() const               { return parameterized; }

    int getNumTemplates() const                        { return (int) templates.size(); }
    const GrooveTemplate* getTemplate (int index) const;
    juce::StringArray getTemplateNames() const;

    /** The template of a name (exact match), or null. */
    const GrooveTemplate* getTemplateByName (const juce::String&) const;

    /** Replaces the template at an index; an index outside the list adds the template at the
        end. A name another template already has gets " 2", " 3" … appended. */
    void updateTemplate (int index, const GrooveTemplate&);

    void deleteTemplate (int index);

private:
    std::vector<std::unique_ptr<GrooveTemplate>> templates;   // stable addresses while the pool grows
    bool parameterized = false;

    juce::String uniqueName (const juce::String&, int ignoreIndex) const;
};
}
