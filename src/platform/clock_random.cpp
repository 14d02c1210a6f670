#include "platform/clock_random.h"

#include <QTime>
#include <bit>

SystemClockRandom::SystemClockRandom()
    : engine_(std::random_device{}())
{
}

float SystemClockRandom::secondsSinceMidnight()
{
    return static_cast<float>(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0F;
}

void SystemClockRandom::seed(float seed)
{
    engine_.seed(engine_() ^ std::bit_cast<std::uint32_t>(seed));
}

double SystemClockRandom::nextUniform()
{
    return std::generate_canonical<double, 53>(engine_);
}
