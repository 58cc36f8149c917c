/*
 * Holds a repeating row of latenesses and turns them into shifts of song beats. Setters and the
 * XML reader keep each finite lateness within one either way, and the grid sizes at 1 or more,
 * which the divisions and wrap-arounds rely on. Playback mapping finds the grid lines on both
 * sides of a beat, asks for the shift of each and blends them.
 */
#include "GrooveTemplate.h"

#include "engine/model/EngineConstants.h"

#include <cmath>

namespace tracktion::engine
{
GrooveTemplate::GrooveTemplate() : latenesses (16, 0.0f) {}

GrooveTemplate::GrooveTemplate (const juce::XmlElement* xml) : GrooveTemplate()
{
    if (xml == nullptr)
        return;

    name = xml->getStringAttribute ("name", "Unnamed");
    setNotesPerBeat (xml->getIntAttribute ("notesPerBeat", 2));
    // The size is set before the shifts are read, because it decides how many of them fit; surplus
    // ones are ignored.
    setNumberOfNotes (xml->getIntAttribute ("numberOfNotes", 16));
    parameterized = xml->getBoolAttribute ("parameterized", false);

    int index = 0;
    for (auto* shift : xml->getChildWithTagNameIterator ("SHIFT"))
        if (index < getNumberOfNotes())
            latenesses[(size_t) index++] = std::clamp ((float) shift->getDoubleAttribute ("delta", 0.0), -1.0f, 1.0f);
}

std::unique_ptr<juce::XmlElement> GrooveTemplate::createXml() const
{
    auto xml = std::make_unique<juce::XmlElement> (xmlTag);
    xml->setAttribute ("name", name);
    xml->setAttribute ("numberOfNotes", getNumberOfNotes());
    xml->setAttribute ("notesPerBeat", notesPerBeat);
    xml->setAttribute ("parameterized", parameterized);

    int last = getNumberOfNotes();
    // Trailing zeros are left out, since the reader starts from zeros: 0.2, 0, 0.1, 0 writes three
    // shifts. The inner zero stays, because shifts are matched to cells by position alone.
    while (last > 0 && latenesses[(size_t) last - 1] == 0.0f)
        --last;

    for (int i = 0; i < last; ++i)
    {
        auto* shift = xml->createNewChildElement ("SHIFT");
        shift->setAttribute ("delta", std::round (latenesses[(size_t) i] * 1000.0) / 1000.0);
    }

    return xml;
}

void GrooveTemplate::setNotesPerBeat (int n)
{
    notesPerBeat = std::clamp (n, 1, constants::maxGrooveNotesPerBeat);
}

void GrooveTemplate::setNumberOfNotes (int n)
{
    // Growing adds cells on the grid, and shrinking drops the last ones. At least one cell
    // remains.
    latenesses.resize ((size_t) std::clamp (n, 1, constants::maxGrooveSteps), 0.0f);
}

float GrooveTemplate::getLatenessProportion (int noteNumber, float strength) const
{
    const int n = getNumberOfNotes();
    // The second modulo brings negative numbers into range: with 16 cells, -1 reads cell 15.
    return latenesses[(size_t) (((noteNumber % n) + n) % n)] * strength;
}

void GrooveTemplate::setLatenessProportion (int noteNumber, float proportion, float strength)
{
    if (noteNumber < 0 || noteNumber >= getNumberOfNotes() || ! std::isfinite (proportion))
        return;

    // Dividing undoes the scaling done on reading: 0.3 at strength 0.5 is stored as 0.6. But 0.8
    // at 0.5 would need 1.6, so it is held at 1 and reads back as 0.5. At strength 0 the value is
    // stored unscaled.
    const float stored = strength > 0.0f ? proportion / strength : proportion;
    latenesses[(size_t) noteNumber] = std::clamp (stored, -1.0f, 1.0f);
}

bool GrooveTemplate::isEmpty() const
{
    return std::all_of (latenesses.begin(), latenesses.end(), [] (float l) { return l == 0.0f; });
}

double GrooveTemplate::gridShift (long long cell, float strength) const
{
    const long long n = getNumberOfNotes();
    const double cellLength = 1.0 / notesPerBeat;
    return latenesses[(size_t) (((cell % n) + n) % n)] * (double) std::clamp (strength, 0.0f, 1.0f) * cellLength * 0.5;
}

BeatPosition GrooveTemplate::beatsTimeToGroovyTime (BeatPosition beat, float strength) const
{
    const double b = beat.inBeats();
    if (isEmpty() || ! std::isfinite (b))
        return beat;

    const double cellLength = 1.0 / notesPerBeat;
    const double cells = b / cellLength;
    // Floor rather than truncation keeps the fraction within 0..1 for beats before 0 too.
    const auto cell = (long long) std::floor (cells);
    const double frac = cells - (double) cell;

    // With 2 cells per beat, cell 0 at 0 and cell 1 at 0.5, full strength moves beat 0.5 by 0.125.
    // Beat 0.25 lies halfway, so it moves by 0.0625. A line moves by at most half a cell, so
    // neighbours can meet but not cross.
    const double shift = (1.0 - frac) * gridShift (cell, strength) + frac * gridShift (cell + 1, strength);
    return BeatPosition::fromBeats (b + shift);
}

bool GrooveTemplate::operator== (const GrooveTemplate& o) const
{
    return name == o.name && notesPerBeat == o.notesPerBeat && parameterized == o.parameterized
        && latenesses == o.latenesses;
}
}
