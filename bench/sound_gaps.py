#!/usr/bin/env python3
"""The silences inside a recording of tracks that follow each other (raw S16LE stereo).

Every track the benchmarks play is a steady tone, so a run of silence between the first and the
last sound is a gap between two tracks (a tone crosses zero for a few samples only). With
--count-changes every track is taken to have a pitch of its own, and a change of pitch counts as
a change of track, gap or no gap; changes heard without a gap count as 0 ms in the median.

Usage: sound_gaps.py RAW RATE [--label TEXT] [--quiet LEVEL] [--least-ms MS] [--count-changes]
"""
import argparse
import array
import statistics


def loud_frames(samples, quiet):
    """Frames that carry sound in either channel."""
    return [max(abs(samples[i]), abs(samples[i + 1])) > quiet
            for i in range(0, len(samples) - 1, 2)]


def gaps_between(loud, first, last, rate, least_frames):
    gaps, run = [], 0
    for frame in range(first, last + 1):
        if loud[frame]:
            if run >= least_frames:
                gaps.append(run * 1000.0 / rate)
            run = 0
        else:
            run += 1
    return gaps


def pitch_changes(samples, first, last, rate):
    """Changes of a steady pitch; each 50 ms of the left channel gives a pitch from its zero
    crossings (give or take 20 Hz), and three windows that agree make a steady tone."""
    window = rate // 20
    pitches = []
    for start in range(first, last + 1 - window, window):
        part = samples[2 * start:2 * (start + window):2]
        crossings = sum(1 for a, b in zip(part, part[1:]) if (a < 0) != (b < 0))
        pitches.append(crossings * 10)
    changes, settled = 0, None
    for a, b, c in zip(pitches, pitches[1:], pitches[2:]):
        if max(a, b, c) - min(a, b, c) <= 20:
            if settled is not None and abs(b - settled) > 20:
                changes += 1
            settled = b
    return changes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("raw")
    parser.add_argument("rate", type=int)
    parser.add_argument("--label", default="")
    parser.add_argument("--quiet", type=int, default=200, help="the level below which is silence")
    parser.add_argument("--least-ms", type=float, default=0.2, help="the shortest gap counted")
    parser.add_argument("--count-changes", action="store_true")
    parser.add_argument("--figures", help="a file to append the median and worst gap to, "
                        "as lines of name<TAB>value")
    options = parser.parse_args()

    samples = array.array("h")
    with open(options.raw, "rb") as f:
        samples.frombytes(f.read())
    label = "%-12s " % options.label if options.label else ""
    loud = loud_frames(samples, options.quiet)
    if True not in loud:
        print(label + "nothing was heard")
        return
    first = loud.index(True)
    last = len(loud) - 1 - loud[::-1].index(True)
    rate = options.rate
    gaps = gaps_between(loud, first, last, rate, max(1, round(options.least_ms * rate / 1000)))
    heard = "%.1f s heard" % ((last - first) / rate)
    if options.count_changes:
        changes = pitch_changes(samples, first, last, rate)
        heard += ", %d changes" % changes
        everyone = gaps + [0.0] * max(0, changes - len(gaps))
    else:
        everyone = gaps
    if options.figures:
        with open(options.figures, "a") as figures:
            for name, value in (("median gap ms", statistics.median(everyone) if everyone else 0.0),
                                ("worst gap ms", max(gaps) if gaps else 0.0)):
                figures.write("gapless, %s: %s\t%.1f\n" % (options.label, name, value))
    if not gaps:
        print("%s%s, no gap of %g ms or more" % (label, heard, options.least_ms))
        return
    print("%s%s, %d with a gap: median %.1f ms, worst %.1f ms  (gaps: %s)"
          % (label, heard, len(gaps), statistics.median(everyone), max(gaps),
             " ".join("%.1f" % g for g in gaps)))


if __name__ == "__main__":
    main()
