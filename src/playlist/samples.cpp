#include "playlist/samples.h"

// Placeholder until the sample files land.
void RecordSampleFiles(SettingsStore &, const QString &) {}
