#include "playback/track_choice.h"

#include "app/main_helpers.h"
#include "platform/clock_random.h"
#include "platform/file_probe.h"

#include <QFileInfo>
#include <cmath>

int DrawEntry(ClockRandom &random, int count)
{
    return static_cast<int>(RandomUpTo(random, count));
}

int DrawAgainWhileSame(ClockRandom &random, int count, int entry, int lastPlayed)
{
    if (count > 1 && lastPlayed >= 1 && lastPlayed <= count) {
        while (entry == lastPlayed) {
            entry = DrawEntry(random, count);
        }
    }
    return entry;
}

int NextInOrder(int selected, int count, bool goBack)
{
    if (goBack) {
        return selected != 1 ? selected - 1 : count;
    }
    return selected < count ? selected + 1 : 1;
}

bool IsNormalExistingFile(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).fileName().startsWith(QLatin1Char('.'))) {
        return false;
    }
    return FileProbe::IsRegularFile(path);
}
