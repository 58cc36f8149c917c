#pragma once

class DawComponent;

/** The user's doors to a reference track: the file chooser and the reference window.
    Message thread. */
namespace dawagent
{
    /** Asks the user for a reference file and profiles the chosen one (agent.reference). */
    void chooseReference (DawComponent&);
    /** Shows the reference card while the reference is profiled. */
    void openReferenceWindow (DawComponent&);
}
