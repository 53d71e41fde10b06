"""A plain Python reader of Acclaim motion (AMC) files, the reference the AMC benchmark times.

Usage: amc_reference.py FILE.amc REPEATS
Reads the file REPEATS times into a list of frames (a dict of bone name to its
values per frame) and prints the median time of one read in seconds, the number
of frames and the sum of all values, one per line.
"""
import statistics
import sys
import time


def read_amc(path):
    frames = []
    with open(path) as f:
        in_header = True
        for line in f:
            words = line.split()
            if not words:
                continue
            if in_header:
                in_header = ":DEGREES" not in words
                continue
            if len(words) == 1 and words[0].isdigit():
                frames.append({})
            else:
                frames[-1][words[0]] = [float(v) for v in words[1:]]
    return frames


def main():
    path, repeats = sys.argv[1], int(sys.argv[2])
    times = []
    frames = []
    for _ in range(repeats):
        start = time.perf_counter()
        frames = read_amc(path)
        times.append(time.perf_counter() - start)
    total = sum(sum(values) for frame in frames for values in frame.values())
    print(statistics.median(times))
    print(len(frames))
    print(repr(total))


if __name__ == "__main__":
    main()
