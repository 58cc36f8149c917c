#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>

/** The header rows of the arrangement: one row per track, group head and return in
    display order (a member of a folded group has none). It answers the rows' ids and folds
    a row: a regular row between its folded and its full height, a group's head row by
    folding its group. In this form it holds the rows' order and fold state; the painted
    header column takes its place with the same calls. */
class TrackHeadColumn
{
public:
    /** rowIds answers the row ids in display order, asked afresh on every call. */
    explicit TrackHeadColumn (std::function<juce::StringArray()> rowIds);

    /** The row ids in display order. */
    juce::StringArray orderedIds() const;
    /** Folds the row with that id; false when no row has it. */
    bool foldHeadById (const juce::String& id);
    /** The regular row shows at its folded height. */
    bool isFolded (const juce::String& id) const;

    /** A group's head row was folded: the group id (the text behind "bus:"). */
    std::function<void (const juce::String& groupId)> onGroupFold;
    /** A row's height in pixels, and setting it; a row without them keeps only its flag. */
    std::function<int (const juce::String& id)> getRowHeight;
    std::function<void (const juce::String& id, int px)> setRowHeight;

    /** The height of a folded row. */
    static constexpr int foldedHeight = 24;

private:
    std::function<juce::StringArray()> rowIds;
    /** Folded rows with the height each had before. */
    std::map<juce::String, int> folded;
};
