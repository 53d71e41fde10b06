"""Times scikit-image's unwrap_phase on a raw float32 wrapped-phase map (radians).

Usage: skimage_unwrap.py INPUT.raw ROWS COLS REPEATS OUTPUT.raw
Prints the best time of REPEATS calls in seconds and writes the unwrapped map
(radians, float32) of the last call.
"""
import sys
import time

import numpy as np
from skimage.restoration import unwrap_phase


def main():
    source, rows, cols, repeats, target = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
    wrapped = np.fromfile(source, dtype=np.float32).reshape(rows, cols).astype(np.float64)
    best = float("inf")
    unwrapped = None
    for _ in range(repeats):
        start = time.perf_counter()
        unwrapped = unwrap_phase(wrapped)
        best = min(best, time.perf_counter() - start)
    unwrapped.astype(np.float32).tofile(target)
    print(best)


if __name__ == "__main__":
    main()
