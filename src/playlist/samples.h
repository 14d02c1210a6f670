#pragma once

#include <QString>

class SettingsStore;

// Records the files of the program's Samples folder under "Snapshot" (scrambled).
void RecordSampleFiles(SettingsStore &settings, const QString &programFolder);
