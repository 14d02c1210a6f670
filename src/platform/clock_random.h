#pragma once

#include <cstdint>
#include <random>

// The clock and the pseudo-random generator, behind a seam so that tests script them.
class ClockRandom {
public:
    virtual ~ClockRandom() = default;
    // Seconds since local midnight, with the fraction (single precision, as the runtime's timer).
    [[nodiscard]] virtual float secondsSinceMidnight() = 0;
    // Mixes a seed into the generator. Seeding twice with the same value does not repeat the
    // earlier sequence: the seed is combined with the generator's current state.
    virtual void seed(float seed) = 0;
    // The next value, uniform in [0, 1).
    [[nodiscard]] virtual double nextUniform() = 0;
};

class SystemClockRandom final : public ClockRandom {
public:
    SystemClockRandom();
    [[nodiscard]] float secondsSinceMidnight() override;
    void seed(float seed) override;
    [[nodiscard]] double nextUniform() override;

private:
    std::mt19937_64 engine_;
};
