// Placeholder until the Qt implementations land.
