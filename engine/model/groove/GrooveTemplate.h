#pragma once

#include "engine/core/TimeTypes.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace tracktion::engine
{
/** A timing feel: a grid of `notesPerBeat` cells per beat, repeating every `numberOfNotes`
    cells from song beat 0, with a lateness per cell in −1..1 (positive late, negative early;
    a lateness moves its grid line by half of it times the cell length). A strength scales the
    latenesses for playing (0 is straight, 1 the template as written); the parameterized flag
    is the template's own mark that it is meant to be scaled, stored with it.

    Stored as XML: "GROOVETEMPLATE" with "name", "numberOfNotes", "notesPerBeat" and
    "parameterized", and one "SHIFT" child with "delta" per cell up to the last cell that is
    not 0. */
class GrooveTemplate
{
public:
    /** An empty template: 16 cells, 2 per beat, all on the grid. */
    GrooveTemplate();

    /** Reads a template; what is missing reads as numberOfNotes 16, notesPerBeat 2, name
        "Unnamed", not parameterized and lateness 0. */
    explicit GrooveTemplate (const juce::XmlElement*);

    std::unique_ptr<juce::XmlElement> createXml() const;

    static constexpr const char* xmlTag = "GROOVETEMPLATE";

    juce::String getName() const                 { return name; }
    void setName (const juce::String& n)         { name = n; }

    int getNotesPerBeat() const                  { return notesPerBeat; }
    void setNotesPerBeat (int);

    int getNumberOfNotes() const                 { return (int) latenesses.size(); }
    void setNumberOfNotes (int);

    bool isParameterized() const                 { return parameterized; }
    void setParameterized (bool p)               { parameterized = p; }

    /** A cell's lateness at a strength (the cell number wraps round the template). */
    float getLatenessProportion (int noteNumber, float strength) const;

    /** Sets a cell so that it reads `proportion` at the given strength (clamped to −1..1). */
    void setLatenessProportion (int noteNumber, float proportion, float strength);

    /** True when every cell lies on the grid. */
    bool isEmpty() const;

    /** Where a song beat plays under the groove: every grid line moves by its cell's
        lateness × strength × half a cell, and beats between grid lines move in proportion,
        so the order of notes never changes. */
    BeatPosition beatsTimeToGroovyTime (BeatPosition, float strength) const;

    bool operator== (const GrooveTemplate&) const;
    bool operator!= (const GrooveTemplate& o) const  { return ! operator== (o); }

private:
    juce::String name;
    int notesPerBeat = 2;
    bool parameterized = false;
    std::vector<float> latenesses;

    double gridShift (long long cell, float strength) const;
};
}
