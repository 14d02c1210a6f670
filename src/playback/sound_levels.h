#pragma once

// The player's units and their clamping. Volume is in hundredths of a decibel (0 full,
// -10000 silence), balance runs from -10000 (left only) to 10000 (right only), the rate is a
// multiple of normal speed.
inline constexpr int silentVolume = -10000;
inline constexpr int fullVolume = 0;
inline constexpr int balanceLimit = 10000;
inline constexpr double minimumRate = 0.1;

[[nodiscard]] int ClampVolume(int hundredthsOfDb);
[[nodiscard]] int ClampBalance(int balance);
// Below 0.1 (and anything that is not a number) becomes 0.1; there is no upper bound.
[[nodiscard]] double ClampRate(double rate);
// The linear gain of a volume: 10^(v/2000), with -10000 meaning silence (0).
[[nodiscard]] double LinearVolume(int hundredthsOfDb);
// The stereo position of a balance: -1.0 (left) .. 1.0 (right).
[[nodiscard]] double PanoramaFromBalance(int balance);
// The master volume slider (0..100) in hundredths of a dB: 0 is silence, 100 full volume,
// anything between -10 dB per 100 steps below full. An overflow throws AppError.
[[nodiscard]] int VolumeFromSliderValue(int value);
