#pragma once

#include "../model/Plugin.h"
#include "../model/Track.h"
#include "../model/racks/RackType.h"

#include <memory>
#include <vector>

namespace tracktion::engine
{
class Edit;

/** Strong references to the edit objects a render graph's nodes point at: its tracks, its
    plug-ins (the master's and those inside racks too) and its rack types. An undo, a
    delete or an ungroup may take any of them out of the edit while the graph still plays
    or waits to be freed; held here, each stays whole until the graph is gone, together
    with the parameters and modifiers it owns.

    The last reference may be the graph's, and edit objects are only ever freed on the
    message thread: a graph freed on another thread (an offline render's) hands everything
    it holds to the message thread to let go of, through the edit. */
class GraphKeepAlive
{
public:
    explicit GraphKeepAlive (Edit& e) : edit (e) {}
    ~GraphKeepAlive();

    void hold (Track*);
    void hold (Plugin*);
    void hold (RackType*);

    int getNumHeld() const noexcept;

private:
    struct Held
    {
        std::vector<Track::Ptr> tracks;
        juce::ReferenceCountedArray<Plugin> plugins;
        juce::ReferenceCountedArray<RackType> racks;
    };

    Edit& edit;
    std::unique_ptr<Held> held = std::make_unique<Held>();

    JUCE_DECLARE_NON_COPYABLE (GraphKeepAlive)
};

} // namespace tracktion::engine
