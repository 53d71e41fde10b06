"""Open3D's point-to-plane ICP on two views, the peer of our fine registration.

Usage: open3d_icp.py SOURCE.ply TARGET.ply MAX_DISTANCE REPEATS ITERATIONS
Prints the mean time of one call with one iteration ("one_iteration_ms"),
of building the target's k-d tree alone ("kdtree_ms"), and the matrix of a
run of ITERATIONS iterations ("matrix", 16 numbers, rows first).

Usage: open3d_icp.py --converge SOURCE.ply TARGET.ply MAX_DISTANCE REPEATS
Runs ICP from the identity until Open3D's own criteria (relative fitness and
RMSE changes below 1e-6) stop it, REPEATS times, and prints the median time
of a whole run ("converged_ms"), the iterations it made ("iterations"), its
fitness and inlier RMSE ("fitness", "rmse") and its matrix ("matrix").

Normals are taken from the files when they carry them, else computed from
the triangles.
"""
import os
import statistics
import sys
import tempfile
import time

import numpy as np
import open3d as o3d

REG = o3d.pipelines.registration


def load(path):
    mesh = o3d.io.read_triangle_mesh(path)
    if not mesh.has_vertex_normals():
        mesh.compute_vertex_normals()
    cloud = o3d.geometry.PointCloud(mesh.vertices)
    cloud.normals = mesh.vertex_normals
    return cloud


def icp(source, target, distance, iterations):
    return REG.registration_icp(source, target, distance, np.identity(4),
                                REG.TransformationEstimationPointToPlane(),
                                REG.ICPConvergenceCriteria(max_iteration=iterations))


def print_matrix(result):
    print("matrix", " ".join(repr(float(x)) for x in np.asarray(result.transformation).reshape(-1)))


def one_iteration(source, target, distance, repeats, iterations):
    icp(source, target, distance, 1)
    start = time.perf_counter()
    for _ in range(repeats):
        icp(source, target, distance, 1)
    print("one_iteration_ms", (time.perf_counter() - start) * 1000.0 / repeats)
    start = time.perf_counter()
    for _ in range(repeats):
        o3d.geometry.KDTreeFlann(target)
    print("kdtree_ms", (time.perf_counter() - start) * 1000.0 / repeats)
    print_matrix(icp(source, target, distance, iterations))


def counted_iterations(source, target, distance, iterations):
    """The iterations of one run, counted from Open3D's debug lines on the standard output."""
    sys.stdout.flush()
    saved = os.dup(1)
    with tempfile.TemporaryFile(mode="w+") as log:
        os.dup2(log.fileno(), 1)
        o3d.utility.set_verbosity_level(o3d.utility.VerbosityLevel.Debug)
        try:
            icp(source, target, distance, iterations)
        finally:
            o3d.utility.set_verbosity_level(o3d.utility.VerbosityLevel.Warning)
            os.dup2(saved, 1)
            os.close(saved)
        log.seek(0)
        return sum(1 for line in log if "ICP Iteration #" in line)


def converge(source, target, distance, repeats):
    # Far more iterations than a run needs: only Open3D's convergence test stops it.
    limit = 100000
    times = []
    result = None
    for _ in range(repeats):
        start = time.perf_counter()
        result = icp(source, target, distance, limit)
        times.append((time.perf_counter() - start) * 1000.0)
    print("converged_ms", statistics.median(times))
    print("iterations", counted_iterations(source, target, distance, limit))
    print("fitness", result.fitness)
    print("rmse", result.inlier_rmse)
    print_matrix(result)


def main():
    if sys.argv[1] == "--converge":
        source, target = load(sys.argv[2]), load(sys.argv[3])
        converge(source, target, float(sys.argv[4]), int(sys.argv[5]))
    else:
        source, target = load(sys.argv[1]), load(sys.argv[2])
        one_iteration(source, target, float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))


if __name__ == "__main__":
    main()
