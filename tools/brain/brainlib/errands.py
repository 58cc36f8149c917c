"""The Engineer's own errands: Auto Mix, mix runs, advice, plans and their undo."""

# method -> handler(connection, params) -> result
METHODS = {}


def on_edit_state(connection, snapshot):
    """Called with every project snapshot the window sends."""
