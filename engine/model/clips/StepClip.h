#pragma once

#include "Clip.h"
#include "StepChannel.h"
#include "StepPattern.h"

#include <vector>

namespace tracktion::engine
{

/** A drum-machine clip: rows ("channels", each playing one note) and patterns of steps
    per row. The clip plays its pattern instances one after another ("sequence", pattern
    indices joined by commas; pattern 0 alone when absent) and does not loop. */
class StepClip : public Clip
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<StepClip>;
    using Channel = StepChannel;
    using Pattern = StepPattern;

    /** The most rows a step clip holds. */
    static constexpr int maxNumChannels = 60;

    StepClip (const juce::ValueTree&, EditItemID, ClipTrack&);
    ~StepClip() override;

    std::vector<Channel> getChannels() const;
    int getNumChannels() const;
    /** Inserts an empty row (note 60) before a row, or at the end for an index out of
        range; refused (false) when the clip already has the most rows. */
    bool insertNewChannel (int index);
    void removeChannel (int index);

    /** The pattern at an index (made when the clip has none yet). */
    Pattern getPattern (int index);
    int getNumPatterns() const;
    /** Appends an empty pattern; answers its index. */
    int insertNewPattern();

    /** The pattern indices the clip plays in turn. */
    juce::Array<int> getPatternSequence() const;
    void setPatternSequence (const juce::Array<int>&);

    /** Sets the clip's length to its pattern instances' total length in beats. */
    void resizeClipForPatternInstances();

private:
    juce::ValueTree getChannelsState() const;
    juce::ValueTree getPatternsState() const;
    void ensureStructure();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepClip)
};

} // namespace tracktion::engine
