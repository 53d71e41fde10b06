"""Times scikit-image's unwrap_phase on a raw float32 wrapped-phase map (radians).

Usage: skimage_unwrap.py INPUT.raw ROWS COLS REPEATS OUTPUT.raw [MASK.raw]
With MASK.raw (one byte per pixel, 0 = no phase) the map is a masked array.
Prints the best time of REPEATS calls in seconds and writes the unwrapped map
(radians, float32, 0 where masked) of the last call.
"""
import sys
import time

import numpy as np
from skimage.restoration import unwrap_phase


def main():
    source, rows, cols, repeats, target = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
    wrapped = np.fromfile(source, dtype=np.float32).reshape(rows, cols).astype(np.float64)
    if len(sys.argv) > 6:
        valid = np.fromfile(sys.argv[6], dtype=np.uint8).reshape(rows, cols) != 0
        wrapped = np.ma.masked_array(wrapped, mask=~valid)
    best = float("inf")
    unwrapped = None
    for _ in range(repeats):
        start = time.perf_counter()
        unwrapped = unwrap_phase(wrapped)
        best = min(best, time.perf_counter() - start)
    np.ma.filled(unwrapped, 0.0).astype(np.float32).tofile(target)
    print(best)


if __name__ == "__main__":
    main()
