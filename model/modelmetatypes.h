#pragma once

// Registers the object references, layouts and levels with the meta-type system, so that they
// travel in QVariant values (stored cell options among them) and queued signals. Run once at
// start-up, before any such value is put into a QVariant.
void registerModelMetaTypes();
