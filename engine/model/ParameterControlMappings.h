#pragma once

#include "AutomatableParameter.h"

#include <utility>

namespace tracktion::engine
{
class Edit;

/** The edit's MIDI controller mappings: which controller (65536 + CC number for a control
    change) on which channel (1..16) moves which parameter. Stored in the edit's
    "CONTROLLERMAPPINGS" child, one "MAP" row per mapping ("id", "channel", "param" — the
    parameter's full name — and "pluginID", the owner's id). The live list follows the rows:
    a change of them made from outside (an undo, a redo, a command writing rows) is read
    again at once. */
class ParameterControlMappings : private juce::ValueTree::Listener
{
public:
    explicit ParameterControlMappings (Edit&);
    ~ParameterControlMappings() override;

    struct Mapping
    {
        int controllerID = -1;
        int channel = 1;
        juce::String parameterFullName;
        EditItemID ownerID;
        AutomatableParameter::Ptr parameter;
    };

    /** Re-reads the rows and finds their parameters (rows whose parameter is missing are
        kept, so saving does not lose them). */
    void loadFromEdit();
    /** Writes the mappings back as rows, through the edit's undo manager. */
    void saveToEdit();

    int getNumMappings() const noexcept             { return (int) mappings.size(); }
    const Mapping& getMapping (int index) const     { return mappings[(size_t) index]; }

    /** Maps a controller and channel to a parameter; the parameter's and the controller's
        earlier mappings go. */
    void addMapping (int controllerID, int channel, AutomatableParameter&);
    /** Removes the parameter's mapping; answers whether there was one. */
    bool removeParameterMapping (AutomatableParameter&);
    bool isParameterMapped (const AutomatableParameter&) const;

    /** A controller moved (value 0..1): moves the parameters mapped to it. Answers whether
        any was. */
    bool sendChange (int controllerID, int channel, float newValue);

    static constexpr int controllerIDForCC (int cc) noexcept { return 65536 + cc; }

    /** MIDI learn's target in this edit: while the engine's learn state is on, the last
        parameter set with notification (message thread). Taking it leaves none. */
    void setPendingLearnParameter (AutomatableParameter* p)    { pendingLearn = p; }
    AutomatableParameter* getPendingLearnParameter() const noexcept { return pendingLearn.get(); }
    AutomatableParameter::Ptr takePendingLearnParameter()      { return std::exchange (pendingLearn, nullptr); }

    Edit& edit;

private:
    std::vector<Mapping> mappings;
    /** (controller, channel) keys in order, each with its mapping's index: a movement
        finds its mappings by binary search, however many there are. */
    std::vector<std::pair<juce::int64, size_t>> byController;
    AutomatableParameter::Ptr pendingLearn;
    bool writingRows = false;

    /** Reads the rows again after a change to them that saveToEdit did not make. */
    void rowsChanged (const juce::ValueTree& tree, const juce::ValueTree& child);
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;

    void reindex();
    static juce::int64 keyOf (int controllerID, int channel) noexcept { return ((juce::int64) controllerID << 8) | (channel & 0xff); }

    JUCE_DECLARE_NON_COPYABLE (ParameterControlMappings)
};

} // namespace tracktion::engine
