#include "playback/sound_levels.h"

#include "core/app_error.h"

#include <algorithm>
#include <cmath>
#include <limits>

int ClampVolume(int hundredthsOfDb)
{
    return std::clamp(hundredthsOfDb, silentVolume, fullVolume);
}

int ClampBalance(int balance)
{
    return std::clamp(balance, -balanceLimit, balanceLimit);
}

double ClampRate(double rate)
{
    return rate >= minimumRate ? rate : minimumRate;
}

double LinearVolume(int hundredthsOfDb)
{
    const int volume = ClampVolume(hundredthsOfDb);
    return volume <= silentVolume ? 0.0 : std::pow(10.0, volume / 2000.0);
}

double PanoramaFromBalance(int balance)
{
    return ClampBalance(balance) / double(balanceLimit);
}

int VolumeFromSliderValue(int value)
{
    if (value == 0) {
        return silentVolume;
    }
    if (value == 100) {
        return fullVolume;
    }
    int below = 0;
    int result = 0;
    if (__builtin_sub_overflow(100, value, &below) || __builtin_mul_overflow(-10, below, &result)) {
        throw AppError(errors::overflow);
    }
    return result;
}
