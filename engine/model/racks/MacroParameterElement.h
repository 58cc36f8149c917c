#pragma once

#include "../AutomatableEditItem.h"
#include "MacroParameter.h"

#include <memory>
#include <vector>

namespace tracktion::engine
{
class Plugin;

/** An item that owns macro parameters (a rack type). The macros are the rows of its tree's
    "MACROPARAMETERS" child; the assignments are stored with the plug-ins whose parameters
    they drive. Both are re-read whenever their trees change (undo, redo, load), and the
    live assignments are hooked onto their target parameters as modifiers. */
class MacroParameterElement : public AutomatableEditItem,
                              private juce::ValueTree::Listener
{
public:
    MacroParameterElement (Edit&, const juce::ValueTree& ownerState);
    ~MacroParameterElement() override;

    /** The macros in stored order. */
    juce::Array<MacroParameter*> getMacroParameters() const;
    int getNumMacroParameters() const                   { return macros.size(); }
    MacroParameter::Ptr getMacroParameter (int index) const { return macros[index]; }
    MacroParameter::Ptr getMacroParameterForID (EditItemID) const;

    /** How many macros an item can have; creating more is refused. */
    static constexpr int maxNumMacroParameters = 64;

    /** Adds a macro named "Macro " and its number, at 0, through the undo manager; null
        when the item has the most it can have. */
    MacroParameter::Ptr createMacroParameter();
    /** Removes a macro and every assignment it has. */
    void removeMacroParameter (MacroParameter&);

    /** The plug-ins whose parameters the macros may drive. */
    virtual juce::Array<Plugin*> getMacroTargetPlugins() const = 0;

    /** Re-reads the stored assignments and hooks them onto their parameters. */
    void rebuildMacroAssignments();
    /** How many assignments are hooked onto parameters now. */
    int getNumLiveMacroAssignments() const noexcept     { return (int) live.size(); }

protected:
    /** Re-reads the macro rows, keeping the objects of rows that stayed. */
    void rebuildMacroParameters();
    /** Detaches every live assignment and stops following the tree (call first in the
        derived class's destructor, while its plug-ins still exist). */
    void releaseMacroParameters();

private:
    juce::ValueTree ownerState;
    juce::ReferenceCountedArray<MacroParameter> macros;

    struct LiveAssignment;
    std::vector<std::unique_ptr<LiveAssignment>> live;
    bool released = false;

    juce::ValueTree getListState() const;
    void readMacroRows();
    void clearLiveAssignments();
    static bool isAssignmentTree (const juce::ValueTree&);

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    JUCE_DECLARE_NON_COPYABLE (MacroParameterElement)
};

} // namespace tracktion::engine
