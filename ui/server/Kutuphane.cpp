// The window views of this group join as they are built.
