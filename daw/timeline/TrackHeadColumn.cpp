// The arrangement's header rows: their order and fold state.
#include "daw/timeline/TrackHeadColumn.h"

TrackHeadColumn::TrackHeadColumn (std::function<juce::StringArray()> ids) : rowIds (std::move (ids)) {}

juce::StringArray TrackHeadColumn::orderedIds() const
{
    return rowIds != nullptr ? rowIds() : juce::StringArray();
}

bool TrackHeadColumn::foldHeadById (const juce::String& id)
{
    if (! orderedIds().contains (id))
        return false;

    if (id.startsWith ("bus:"))
    {
        if (onGroupFold != nullptr)
            onGroupFold (id.fromFirstOccurrenceOf ("bus:", false, false));

        return true;
    }

    if (const auto row = folded.find (id); row != folded.end())
    {
        const int before = row->second;
        folded.erase (row);

        if (setRowHeight != nullptr && before > 0)
            setRowHeight (id, before);

        return true;
    }

    folded[id] = getRowHeight != nullptr ? getRowHeight (id) : 0;

    if (setRowHeight != nullptr)
        setRowHeight (id, foldedHeight);

    return true;
}

bool TrackHeadColumn::isFolded (const juce::String& id) const
{
    return folded.find (id) != folded.end();
}
