"""Open3D's point-to-plane ICP on two views, the peer of our fine registration.

Usage: open3d_icp.py SOURCE.ply TARGET.ply MAX_DISTANCE REPEATS ITERATIONS

Prints the mean time of one call with one iteration ("one_iteration_ms"),
of building the target's k-d tree alone ("kdtree_ms"), and the matrix of a
run of ITERATIONS iterations ("matrix", 16 numbers, rows first).
"""
import sys
import time

import numpy as np
import open3d as o3d


def load(path):
    mesh = o3d.io.read_triangle_mesh(path)
    mesh.compute_vertex_normals()
    cloud = o3d.geometry.PointCloud(mesh.vertices)
    cloud.normals = mesh.vertex_normals
    return cloud


def main():
    source, target = load(sys.argv[1]), load(sys.argv[2])
    distance, repeats, iterations = float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    reg = o3d.pipelines.registration
    estimation = reg.TransformationEstimationPointToPlane()

    def run(n):
        return reg.registration_icp(source, target, distance, np.identity(4), estimation,
                                    reg.ICPConvergenceCriteria(max_iteration=n))

    run(1)
    start = time.perf_counter()
    for _ in range(repeats):
        run(1)
    print("one_iteration_ms", (time.perf_counter() - start) * 1000.0 / repeats)
    start = time.perf_counter()
    for _ in range(repeats):
        o3d.geometry.KDTreeFlann(target)
    print("kdtree_ms", (time.perf_counter() - start) * 1000.0 / repeats)
    result = run(iterations)
    print("matrix", " ".join(repr(float(x)) for x in np.asarray(result.transformation).reshape(-1)))


if __name__ == "__main__":
    main()
