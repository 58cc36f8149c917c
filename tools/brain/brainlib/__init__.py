"""The brain's own parts: the key and settings, the model service, the chat turns and MCP
tools, and the stem registry. The line protocol lives in pelvaron_daw_brain beside this."""
