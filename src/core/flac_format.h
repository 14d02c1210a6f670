#pragma once

// The metadata of a FLAC file, as far as the player reads it: the file begins with the marker,
// then metadata blocks, each behind a header of four bytes (the type in the low seven bits of
// the first, the last block flagged by its high bit, then the length of the block's body in
// 24 bits, big-endian), then the audio frames.
namespace flac_format {

inline constexpr char marker[] = "fLaC";
inline constexpr int markerSize = 4;
inline constexpr int blockHeaderSize = 4;
inline constexpr unsigned char lastBlockFlag = 0x80;
inline constexpr unsigned char paddingBlock = 1;
inline constexpr unsigned char pictureBlock = 6;
// Never a block's type: a stream that says so is broken there.
inline constexpr unsigned char invalidBlock = 127;

} // namespace flac_format
