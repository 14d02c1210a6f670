#pragma once

#include <QString>

// The program's folder, where the cursor, skin and sample files are looked for: the folder of
// the executable when it holds them (a build, or a copy carried around with its files), else
// the installed data folder when that exists, else the executable's folder all the same.
[[nodiscard]] QString ChooseProgramFolder(const QString &executableFolder,
                                          const QString &installedDataFolder);

// The data folder of an installed build (<prefix>/share/brisvane), found from the executable's
// folder (<prefix>/bin), so that an installation under any prefix finds its files.
[[nodiscard]] QString InstalledDataFolder(const QString &executableFolder);

// The program folder of the running executable (ChooseProgramFolder over its own folder and
// the installed data folder). Needs the application object.
[[nodiscard]] QString ProgramFolderOfExecutable();
