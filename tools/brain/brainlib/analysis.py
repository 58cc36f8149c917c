"""What the brain hears: the song's readout and the analyses of single clips."""

# method -> handler(connection, params) -> result
METHODS = {}


def on_edit_state(connection, snapshot):
    """Called with every project snapshot the window sends."""
