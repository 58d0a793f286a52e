// The local backup engine's library; its parts join as they are built.
