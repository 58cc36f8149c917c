"""The project's routing plan: returns, sends, buses and where each bus goes."""

# method -> handler(connection, params) -> result
METHODS = {}


def on_edit_state(connection, snapshot):
    """Called with every project snapshot the window sends."""
