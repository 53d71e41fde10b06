/*
 * Turns phase maps into a triangle mesh and writes it as ASCII PLY. A pixel takes part when its
 * mask byte is 0 and its marker equals kUnwrappedMarker, and only pixels on a lattice of the given
 * step are visited, row by row. alignFringeOrder shifts the object phase to match the reference
 * before calculateDepth makes vertices and stores their indices in the vertex grid; the face
 * functions then read that grid. Callers must keep step, marker and grid consistent between these
 * calls, because vertex numbering depends on the visiting order and one calculateDepth overload
 * clears markers as it goes.
 */
#include "qel/scan/qelPhaseToCoord.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <locale>
#include <ostream>
#include <vector>

#include "qel/scan/PhaseCycles.h"

namespace QVD {

namespace {

using Faces = std::vector<qelFaceIndices3<unsigned int>>;
using Vertices = std::vector<Vector3<float>>;

// Casts without any check, so callers test the map with isCvMatUsable first. The result is indexed
// linearly as row * cols + col.
const float* floats(CvMat** map)
{
    return reinterpret_cast<const float*>((*map)->data);
}

// Calls f(row, col, linear index) for every lattice pixel, rows outer.
template <typename F>
void forEachLatticePixel(int rows, int cols, int step, F f)
{
    // The counters are 64-bit so that adding a large step to a row or column near the int limit
    // cannot overflow. Functions that number vertices rely on this fixed order: the same marked
    // pixels visited twice get the same numbers.
    for (long long row = 0; row < rows; row += step)
        for (long long col = 0; col < cols; col += step)
            f(static_cast<int>(row), static_cast<int>(col), static_cast<std::size_t>(row * cols + col));
}

// True when the grid has one entry for each pixel of the image, not just for each lattice pixel.
// This is what lets the other functions write grid[row][col] with full image coordinates and no
// further check.
bool gridFits(const qelPhaseToCoord::VertexGrid& grid, int rows, int cols)
{
    if (grid.size() != static_cast<std::size_t>(rows))
        return false;
    for (const std::vector<int>& line : grid)
        if (line.size() != static_cast<std::size_t>(cols))
            return false;
    return true;
}

// The marker record of the face functions: float when CV_32FC1, else double.
bool markerRecordFits(const CvMat* marker)
{
    if (!marker || !marker->data || marker->rows <= 0 || marker->cols <= 0)
        return false;
    // Any type other than CV_32FC1 is measured as 8-byte doubles, the same choice markedAt makes
    // when it reads. For 640 columns a row needs at least 2560 bytes as float or 5120 as double.
    const long long bytes = marker->type == CV_32FC1 ? 4 : 8;
    return static_cast<long long>(marker->step) >= marker->cols * bytes;
}

bool markedAt(const CvMat& marker, std::size_t i)
{
    // The comparison is exact: a pixel counts only while it holds the marker value itself, so
    // writing 0 into the map, as calculateDepth does, takes the pixel out of the mesh.
    if (marker.type == CV_32FC1)
        return reinterpret_cast<const float*>(marker.data)[i] == kUnwrappedMarker;
    return reinterpret_cast<const double*>(marker.data)[i] == static_cast<double>(kUnwrappedMarker);
}

// Every angle of triangle (i, j, k) strictly between acos(limit) and 180 degrees minus it
// (limit above 0).
bool passesAngleFilter(const Vector3<float>& pi, const Vector3<float>& pj, const Vector3<float>& pk,
                       float limit)
{
    // The edges run head to tail, so a dot product gives the cosine of an outer angle, the
    // negative of the inner one. Taking the absolute value removes that sign and tests narrow and
    // wide angles together: a limit of 0.985, about cos 10 degrees, keeps angles between roughly
    // 10 and 170 degrees.
    const Vector3<float> u = (pi - pj).getNormalize();
    const Vector3<float> v = (pj - pk).getNormalize();
    const Vector3<float> w = (pk - pi).getNormalize();
    for (float cosine : {std::fabs(w.dot(u)), std::fabs(v.dot(u)), std::fabs(w.dot(v))}) {
        // Rounding can push a cosine slightly past 1, hence the upper clamp. The lower clamp means
        // that a limit of 0.0001 or less rejects every triangle. A NaN passes through both clamps
        // and then fails the negated comparison, so such a triangle is rejected too.
        const float clamped = cosine <= 0.0001f ? 0.0001f : (cosine > 1.0f ? 1.0f : cosine);
        if (!(clamped < limit))
            return false;
    }
    return true;
}

// The candidate triangles of every cell a b / c d (a top-left) in cell order, counter-
// clockwise: (d, a, b) and (c, a, d) when a and d are marked, else (c, a, b) and (c, b, d)
// when b and c are; each needs its third corner marked too. f receives the (row, col) of
// the three corners.
template <typename F>
void forEachCandidate(const CvMat& marker, int step, F f)
{
    const int rows = marker.rows, cols = marker.cols;
    // A cell needs its right and lower neighbours inside the image, so the loops stop one step
    // early and a step as large as the image yields no cell.
    for (long long row = 0; row + step < rows; row += step)
        for (long long col = 0; col + step < cols; col += step) {
            // Linear indices of the four corners. With 640 columns and step 2, the first cell has
            // a = 0, b = 2, c = 1280 and d = 1282.
            const std::size_t a = static_cast<std::size_t>(row * cols + col);
            const std::size_t b = a + step;
            const std::size_t c = a + static_cast<std::size_t>(step) * cols;
            const std::size_t d = c + step;
            const bool va = markedAt(marker, a), vb = markedAt(marker, b);
            const bool vc = markedAt(marker, c), vd = markedAt(marker, d);
            const int ar = static_cast<int>(row), ac = static_cast<int>(col);
            const int br = ar, bc = ac + step, cr = ar + step, cc = ac, dr = cr, dc = bc;
            // The diagonal a-d is preferred when both its ends are marked, and b-c is tried only
            // otherwise, so the two triangles of a cell never overlap. Four marked corners give
            // two triangles, any three give one, and two or fewer give none.
            if (va && vd) {
                if (vb)
                    f(dr, dc, ar, ac, br, bc);
                if (vc)
                    f(cr, cc, ar, ac, dr, dc);
            } else if (vb && vc) {
                if (va)
                    f(cr, cc, ar, ac, br, bc);
                if (vd)
                    f(cr, cc, br, bc, dr, dc);
            }
        }
}

// Shared body of getFacesCCW and getFacesCW. It writes accepted triangles to the front of faces,
// which must already have room for all candidates, and returns how many were written; entries
// after that count keep their old content, so the caller has to cut the vector down to it.
int getFaces(const qelPhaseToCoord::VertexGrid& grid, const CvMat* marker, int step, float cosineLimit,
             const Vertices& vertices, Faces& faces, bool clockwise)
{
    if (!markerRecordFits(marker) || step < 1)
        return 0;
    const int rows = marker->rows, cols = marker->cols;
    // No cell, or an angle limit no triangle can meet.
    if (rows - step <= 0 || !(cosineLimit > 0.0f))
        return 0;
    if (!gridFits(grid, rows, cols)) {
        std::fprintf(stderr, "Faces refused: the vertex grid is not %d x %d\n", rows, cols);
        return 0;
    }
    // Room is checked against the unfiltered count, made by the same traversal as the loop below.
    // The filter can only lower the number, so faces[count++] stays inside the vector.
    const long long candidates = qelPhaseToCoord::getNumberOfFacesCCW(marker, step);
    if (static_cast<long long>(faces.size()) < candidates) {
        std::fprintf(stderr, "Faces refused: room for %zu triangles, %lld candidates\n", faces.size(),
                     candidates);
        return 0;
    }
    // An index must name an image pixel and a vertex that exists.
    const unsigned int bound = static_cast<unsigned int>(
        std::min<long long>(static_cast<long long>(rows) * cols, static_cast<long long>(vertices.size())));
    int count = 0;
    forEachCandidate(*marker, step, [&](int r0, int c0, int r1, int c1, int r2, int c2) {
        // A negative grid entry turns into a huge unsigned value, -1 becoming 4294967295, so the
        // single bound test below rejects both negative and too large indices.
        const unsigned int i = static_cast<unsigned int>(grid[r0][c0]);
        const unsigned int j = static_cast<unsigned int>(grid[r1][c1]);
        const unsigned int k = static_cast<unsigned int>(grid[r2][c2]);
        if (i >= bound || j >= bound || k >= bound)
            return;
        if (!passesAngleFilter(vertices[i], vertices[j], vertices[k], cosineLimit))
            return;
        // Clockwise keeps the first corner and swaps the other two: (d, b, a), (c, d, a), ...
        faces[count++] =
            clockwise ? qelFaceIndices3<unsigned int>(i, k, j) : qelFaceIndices3<unsigned int>(i, j, k);
    });
    return count;
}

}  // namespace

// Checks the values that the phase-difference calculateDepth divides by or scales with, and prints
// the first bad one. It takes plain numbers and a size, so it can be asked before any vertex
// buffer is allocated.
bool qelPhaseToCoord::isCalibrationUsable(float pitch, float projectorCameraDistance,
                                          float projectorReferenceDistance, float targetWidth,
                                          float targetHeight, int rows, int cols)
{
    const struct
    {
        const char* name;
        float value;
    } values[] = {{"fringe pitch", pitch},
                  {"projector-camera distance", projectorCameraDistance},
                  {"projector-reference distance", projectorReferenceDistance},
                  {"target reference width", targetWidth},
                  {"target reference height", targetHeight}};
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with zero and negative values.
    for (const auto& v : values)
        if (!(v.value > 0.0f) || !std::isfinite(v.value)) {
            std::fprintf(stderr, "Depth refused: the %s must be a positive number (it is %g)\n", v.name,
                         static_cast<double>(v.value));
            return false;
        }
    // The pixel spacing is the target width over cols - 1 and the height over rows - 1, so a
    // single row or column would divide by zero.
    if (rows < 2 || cols < 2) {
        std::fprintf(stderr,
                     "Depth refused: the phase maps need at least 2 rows and 2 columns (they are %d x %d)\n",
                     rows, cols);
        return false;
    }
    return true;
}

// Finds the whole number of cycles by which the object phase differs from the reference on the
// visible reference plane, adds it to the measured object pixels in place and returns it. It works
// by vote: plane pixels differ by nearly the same whole number, while pixels on an object spread
// over fractions. A return of 0 means no shift was needed, no plane was found or the maps do not
// fit.
int qelPhaseToCoord::alignFringeOrder(CvMat** objectPhase, CvMat** referencePhase, CvMat** mask,
                                      CvMat** marker)
{
    if (!objectPhase || !*objectPhase)
        return 0;
    const int rows = (*objectPhase)->rows, cols = (*objectPhase)->cols;
    if (!isCvMatUsable(referencePhase, rows, cols, 4) || !isCvMatUsable(mask, rows, cols, 1) ||
        !isCvMatUsable(marker, rows, cols, 4) || !isCvMatUsable(objectPhase, rows, cols, 4))
        return 0;
    // Offsets beyond this many cycles come from no real scan and are not counted.
    constexpr long long kSpan = 1024;
    // Distance from a whole number, in cycles, within which a pixel votes for the plane. The band
    // from 0.1 to 0.2 is counted in beside for comparison.
    constexpr double kPlane = 0.1;
    std::vector<std::size_t> onPlane(2 * kSpan + 1, 0), beside(2 * kSpan + 1, 0);
    float* object = reinterpret_cast<float*>((*objectPhase)->data);
    const float* reference = floats(referencePhase);
    const unsigned char* maskData = (*mask)->data;
    const float* markerData = floats(marker);
    const std::size_t pixels = static_cast<std::size_t>(rows) * cols;
    std::size_t used = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        if (maskData[i] != 0 || markerData[i] != kUnwrappedMarker)
            continue;
        // Counted before the range test below, so pixels with a wild or NaN difference still weigh
        // in the total that the plane's share is measured against.
        ++used;
        // The nearest whole number n of reference - object, as bin n + kSpan.
        const double shifted = static_cast<double>(reference[i]) - object[i] + (kSpan + 0.5);
        if (!(shifted >= 0.0 && shifted < 2 * kSpan + 1))
            continue;
        // Truncation acts as rounding because 0.5 was added. A difference of 2.95 gives shifted =
        // 1027.45 and bin 1027, which stands for 3 cycles; off is then |1027.45 - 1027 - 0.5| =
        // 0.05, close enough to vote for the plane.
        const std::size_t bin = static_cast<std::size_t>(shifted);
        const double off = std::fabs(shifted - static_cast<double>(bin) - 0.5);
        if (off < kPlane)
            ++onPlane[bin];
        else if (off < 2 * kPlane)
            ++beside[bin];
    }
    const std::size_t best =
        static_cast<std::size_t>(std::max_element(onPlane.begin(), onPlane.end()) - onPlane.begin());
    const std::size_t plane = onPlane[best];
    // The winning bin has to hold about a twentieth of the measured pixels and at least twice the
    // votes of its neighbouring band. Both bands are equally wide, so evenly spread differences
    // would fill them alike and fail this test; only a real peak passes.
    if (used == 0 || plane < used / 20 || plane < 2 * beside[best]) {
        std::printf("Fringe order: no reference plane in view, kept as unwrapped\n");
        return 0;
    }
    const int cycles = static_cast<int>(static_cast<long long>(best) - kSpan);
    std::printf(
        "Fringe order: the reference plane shows on %.1f%% of the measured pixels; object moved by %d "
        "cycles\n",
        100.0 * plane / used, cycles);
    // Pixels that are masked or not unwrapped keep their value, using the same condition as the
    // vote.
    if (cycles != 0)
        for (std::size_t i = 0; i < pixels; ++i)
            if (maskData[i] == 0 && markerData[i] == kUnwrappedMarker)
                object[i] += static_cast<float>(cycles);
    return cycles;
}

// Numbers the usable lattice pixels from 0 in visiting order, stores the numbers in the grid and
// returns their count. Grid entries of other pixels are left as they were. A return of 0 may also
// mean that the maps, the grid and the step do not fit.
int qelPhaseToCoord::getNumberOfVertices(VertexGrid& grid, CvMat** mask, CvMat** marker, int step)
{
    if (!marker || !*marker || step < 1)
        return 0;
    const int rows = (*marker)->rows, cols = (*marker)->cols;
    if (!isCvMatUsable(marker, rows, cols, 4) || !isCvMatUsable(mask, rows, cols, 1) ||
        !gridFits(grid, rows, cols))
        return 0;
    const unsigned char* maskData = (*mask)->data;
    const float* markerData = floats(marker);
    int count = 0;
    forEachLatticePixel(rows, cols, step, [&](int row, int col, std::size_t p) {
        if (maskData[p] == 0 && markerData[p] == kUnwrappedMarker)
            grid[row][col] = count++;
    });
    return count;
}

// Depth from the difference between reference and object phase, using one of five geometric
// models. It fills vertices, and colours when that vector is not empty and a texture is given,
// from index 0 and returns the number made; the vectors are not resized. It also changes the
// marker map, so faces must be computed after it, with the same marker, for those changes to take
// effect.
int qelPhaseToCoord::calculateDepth(std::vector<Vector3<float>>& vertices,
                                    std::vector<Color4<float>>& colours, VertexGrid& grid,
                                    CvMat** objectPhase, CvMat** texture, CvMat** referencePhase,
                                    CvMat** mask, CvMat** marker, float pitch, float D, float c, float L,
                                    float, float W, float H, const Vector3<float> scale, int model, int step,
                                    bool drop)
{
    if (!objectPhase || !*objectPhase || !referencePhase || !*referencePhase)
        return 0;
    const int rows = (*objectPhase)->rows, cols = (*objectPhase)->cols;
    if (step < 1 || !isCvMatUsable(objectPhase, rows, cols, 4) ||
        !isCvMatUsable(referencePhase, rows, cols, 4) || !isCvMatUsable(mask, rows, cols, 1) ||
        !isCvMatUsable(marker, rows, cols, 4) || (texture && !isCvMatUsable(texture, rows, cols, 12)) ||
        !gridFits(grid, rows, cols)) {
        std::fprintf(stderr, "Depth refused: the maps, the vertex grid or the step do not fit together\n");
        return 0;
    }
    if (model < 1 || model > 5) {
        std::fprintf(stderr, "Depth refused: unknown depth model %d\n", model);
        return 0;
    }
    if (!isCalibrationUsable(pitch, D, L, W, H, rows, cols))
        return 0;

    const float* object = floats(objectPhase);
    const float* reference = floats(referencePhase);
    const unsigned char* maskData = (*mask)->data;
    float* markerData = reinterpret_cast<float*>((*marker)->data);
    const float* textureData = texture ? floats(texture) : nullptr;
    const bool withColours = !colours.empty() && textureData;

    // Counts the most vertices the main loop can make, since that loop uses the same condition and
    // only drops pixels further. Checking the room here allows plain indexing later and leaves the
    // outputs and the marker untouched on refusal.
    std::size_t candidates = 0;
    forEachLatticePixel(rows, cols, step, [&](int, int, std::size_t p) {
        if (maskData[p] == 0 && markerData[p] == kUnwrappedMarker)
            ++candidates;
    });
    if (vertices.size() < candidates || (withColours && colours.size() < candidates)) {
        std::fprintf(stderr, "Depth refused: room for %zu vertices, %zu pixels to convert\n",
                     withColours ? std::min(vertices.size(), colours.size()) : vertices.size(), candidates);
        return 0;
    }

    // The first and last pixel lie on the edges of the target, so the spacing divides by one less
    // than the pixel count. With W = 300, 301 columns and a pitch of 20, dx is 1 and U is 20; a
    // phase difference of half a cycle then gives V = 10.
    const float dx = W / static_cast<float>(cols - 1);
    const float dy = H / static_cast<float>(rows - 1);
    const float U = dx * pitch;  // one fringe period on the reference plane
    const float cx = static_cast<float>(cols) * 0.5f;
    const float cy = static_cast<float>(rows) * 0.5f;
    const int c0 = static_cast<int>(cx);
    // The angle follows from the offset D - c over the distance L. When D equals c, sinA is 0 and
    // models 2 and 4 divide by zero; the finite check after the switch then drops those pixels.
    const float alpha = std::atan((D - c) / L);
    const float cosA = std::cos(alpha), sinA = std::sin(alpha), tanA = std::tan(alpha);

    int count = 0;
    forEachLatticePixel(rows, cols, step, [&](int row, int col, std::size_t p) {
        if (maskData[p] != 0 || markerData[p] != kUnwrappedMarker)
            return;
        const float phiO = object[p];
        const float phiR = reference[p];
        // Reference phase at the centre column of the same row. Models 3 to 5 measure the object
        // phase from here, so phiO - phiC is a sideways distance in fringes and U turns it into a
        // length.
        const float phiC = reference[static_cast<std::size_t>(row) * cols + c0];
        // Tiny differences are set to exactly zero so that the drop test further down can compare
        // R with 0.
        float R = phiR - phiO;
        if (R > -0.00001f && R < 0.00001f)
            R = 0.0f;
        const float V = U * R;
        const float X0 = (static_cast<float>(col) - cx) * dx;
        float Y = (static_cast<float>(row) - cy) * dy;
        float X = X0, z = 0.0f;
        switch (model) {
        case 1: {
            // With R = 0 the first term of the divisor becomes infinite and the depth comes out as
            // 0, which is the reference plane.
            const float Y1 = X0 * cosA * sinA + L;
            z = L / (L * L * D * cosA / ((U / cosA) * R * Y1 * Y1) - cosA * D * sinA / Y1 + 1.0f);
            break;
        }
        case 2:
            z = U * R / sinA;
            break;
        case 3: {
            // Similar triangles: with D = 200, L = 1000 and V = 50, h is 50 * 1000 / 250 = 200. X
            // is then pulled towards the centre by h / L, here to 0.8 of Xp. V = -D makes the
            // divisor zero, and the finite check below removes the point.
            const float h = V * L / (V + D);
            const float Xp = (phiO - phiC) * U;
            z = h;
            X = Xp - (h / L) * Xp;
            break;
        }
        case 4: {
            const float F = V / sinA;
            float S = (phiO - phiC) * U;
            if (S < 0.0f)
                S = (S * 9.6f * F / (L - F) + F * tanA - V + phiO - phiC) * U;
            if (S > 0.0f)
                S = (F * tanA - S * 5.7f * F / (L - F) - V + phiO - phiC) * U;
            z = F;
            X = S;
            break;
        }
        // Only model 5 reaches this branch, because other values were refused before the loop.
        // Depth is the same as in model 3; X is computed with different terms on the two sides of
        // the image centre.
        default: {
            const float h = V * L / (V + D);
            z = h;
            if (X0 <= 0.0f)
                X = (V - (X0 * 5.4f * h + h * D) / (L - h) + phiO - phiC) * U;
            else
                X = (V - (h * D - X0 * 13.0f * h) / (L - h) + phiO - phiC) * U;
            break;
        }
        }
        // A depth or position that is not a number (a phase difference that puts the point
        // at the projector or the camera) makes no vertex.
        if (!std::isfinite(z) || !std::isfinite(X)) {
            markerData[p] = 0.0f;
            return;
        }
        // A point on the reference plane still becomes a vertex unless drop removes it, but its
        // cleared marker keeps it out of triangles built from this map afterwards.
        if (z > -0.00001f && z < 0.00001f) {
            z = 0.0f;
            markerData[p] = 0.0f;
        }
        // The limit applies to the depth before scaling. Setting R to 0 as well makes the drop
        // test below discard the point; without drop it stays as a vertex at depth 0 that no
        // longer carries the marker.
        if (std::fabs(z) > 2000.0f) {
            z = 0.0f;
            R = 0.0f;
            markerData[p] = 0.0f;
        }
        X *= scale.x;
        Y *= scale.y;
        z *= scale.z;
        // R - phiR equals -phiO, so the second test catches pixels whose object phase is
        // practically zero. The first catches pixels that did not move against the reference and
        // those cut off by the depth limit.
        if (drop && (R == 0.0f || std::fabs(R - phiR) < 0.0001f)) {
            markerData[p] = 0.0f;
            return;
        }
        vertices[count] = Vector3<float>(X, Y, z);
        if (withColours)
            colours[count] =
                Color4<float>(textureData[3 * p], textureData[3 * p + 1], textureData[3 * p + 2], 1.0f);
        // The grid stores the position in vertices, not the pixel number, because skipped pixels
        // leave no gap in the vertex list.
        grid[row][col] = count;
        ++count;
    });
    return count;
}

// Depth from a single phase map without a reference: a linear ramp along the columns or rows is
// subtracted and the rest multiplied by factor. Unlike the other overload it leaves the marker map
// alone and puts the origin at the first pixel, so x runs from 0 to W and y from 0 to H.
int qelPhaseToCoord::calculateDepth(std::vector<Vector3<float>>& vertices,
                                    std::vector<Color4<float>>& colours, VertexGrid& grid, CvMat** phase,
                                    CvMat** texture, CvMat** mask, CvMat** marker, bool alongColumns, float W,
                                    float H, float ramp, float factor, int step)
{
    if (!phase || !*phase)
        return 0;
    const int rows = (*phase)->rows, cols = (*phase)->cols;
    if (step < 1 || !isCvMatUsable(phase, rows, cols, 4) || !isCvMatUsable(texture, rows, cols, 12) ||
        !isCvMatUsable(mask, rows, cols, 1) || !isCvMatUsable(marker, rows, cols, 4) ||
        !gridFits(grid, rows, cols)) {
        std::fprintf(stderr, "Depth refused: the maps, the vertex grid or the step do not fit together\n");
        return 0;
    }
    if (rows < 2 || cols < 2 || !std::isfinite(W) || !std::isfinite(H)) {
        std::fprintf(stderr, "Depth refused: %d x %d maps of a %g x %g target\n", rows, cols,
                     static_cast<double>(W), static_cast<double>(H));
        return 0;
    }
    const float* phaseData = floats(phase);
    const float* textureData = floats(texture);
    const unsigned char* maskData = (*mask)->data;
    const float* markerData = floats(marker);
    const bool withColours = !colours.empty();

    std::size_t candidates = 0;
    forEachLatticePixel(rows, cols, step, [&](int, int, std::size_t p) {
        if (maskData[p] == 0 && markerData[p] == kUnwrappedMarker)
            ++candidates;
    });
    if (vertices.size() < candidates || (withColours && colours.size() < candidates)) {
        std::fprintf(stderr, "Depth refused: room for %zu vertices, %zu pixels to convert\n", vertices.size(),
                     candidates);
        return 0;
    }

    const float dx = W / static_cast<float>(cols - 1);
    const float dy = H / static_cast<float>(rows - 1);
    int count = 0;
    forEachLatticePixel(rows, cols, step, [&](int row, int col, std::size_t p) {
        if (maskData[p] != 0 || markerData[p] != kUnwrappedMarker)
            return;
        float z;
        // Along columns, with 640 columns and ramp = 10, the pixel at column 320 has 0.5 * 10 = 5
        // subtracted; a phase of 5.2 and a factor of 3 then give a depth of about 0.6. Along rows
        // the subtracted value is 0.5 at the middle row and falls by 1 for each ramp rows further
        // down.
        if (alongColumns)
            z = (phaseData[p] - (static_cast<float>(col) / static_cast<float>(cols)) * ramp) * factor;
        else
            z = (phaseData[p] - (0.5f - static_cast<float>(row - rows / 2) / ramp)) * factor;
        if (z > -0.00001f && z < 0.00001f)
            z = 0.0f;
        vertices[count] = Vector3<float>(static_cast<float>(col) * dx, static_cast<float>(row) * dy, z);
        if (withColours)
            colours[count] =
                Color4<float>(textureData[3 * p], textureData[3 * p + 1], textureData[3 * p + 2], 1.0f);
        grid[row][col] = count;
        ++count;
    });
    return count;
}

// Expects faces to be sized beforehand, with getNumberOfFacesCCW giving enough room. cosineLimit
// is the cosine of the smallest angle to keep, not the angle itself; 0 or less yields no faces.
int qelPhaseToCoord::getFacesCCW(const VertexGrid& grid, const CvMat* marker, int step, float cosineLimit,
                                 const std::vector<Vector3<float>>& vertices,
                                 std::vector<qelFaceIndices3<unsigned int>>& faces)
{
    return getFaces(grid, marker, step, cosineLimit, vertices, faces, false);
}

// Same triangles, filter and room requirement as getFacesCCW, with the second and third corner
// swapped to turn the winding round.
int qelPhaseToCoord::getFacesCW(const VertexGrid& grid, const CvMat* marker, int step, float cosineLimit,
                                const std::vector<Vector3<float>>& vertices,
                                std::vector<qelFaceIndices3<unsigned int>>& faces)
{
    return getFaces(grid, marker, step, cosineLimit, vertices, faces, true);
}

// Counts candidates from the marker alone, before any angle or index test. It is therefore an
// upper limit for getFacesCCW and getFacesCW, and the exact number of lines saveFacesToDiskCCW
// writes for the same marker and step.
int qelPhaseToCoord::getNumberOfFacesCCW(const CvMat* marker, int step)
{
    if (!markerRecordFits(marker) || step < 1 || marker->rows - step <= 0)
        return 0;
    int count = 0;
    forEachCandidate(*marker, step, [&](int, int, int, int, int, int) { ++count; });
    return count;
}

// Copies an 8-bit BGR image into the float texture as RGB between 0 and 1. When the image is empty
// or differs in size or type, the texture silently keeps its old content.
void qelPhaseToCoord::updateTexture(const cv::Mat image, CvMat** texture)
{
    if (!image.data || image.empty() || !texture || !*texture)
        return;
    const int rows = (*texture)->rows, cols = (*texture)->cols;
    if (image.rows != rows || image.cols != cols || rows <= 0)
        return;
    // The copy loop runs over all pixels as one block, so an image with padding between its rows
    // has to be refused.
    if (image.type() != CV_8UC3 || !image.isContinuous() || !isCvMatUsable(texture, rows, cols, 12))
        return;
    float* t = reinterpret_cast<float*>((*texture)->data);
    const unsigned char* bgr = image.data;
    const std::size_t pixels = static_cast<std::size_t>(rows) * cols;
    for (std::size_t p = 0; p < pixels; ++p) {
        // Red comes from the third byte and blue from the first: a BGR pixel (51, 0, 255) becomes
        // (1.0, 0.0, 0.2).
        t[3 * p] = bgr[3 * p + 2] / 255.0f;
        t[3 * p + 1] = bgr[3 * p + 1] / 255.0f;
        t[3 * p + 2] = bgr[3 * p] / 255.0f;
    }
}

// Writes one line for each usable lattice pixel, taking vertices in sequence from index 0 rather
// than through a grid. Everything is checked before the first output, so a return of false means
// nothing was written. The stream keeps the fixed six-decimal format afterwards.
bool qelPhaseToCoord::saveVerticesToDisk(std::ostream& out, CvMat** mask, CvMat** marker,
                                         const std::vector<Vector3<float>>& vertices, int step,
                                         CvMat** texture)
{
    if (!marker || !*marker || step < 1)
        return false;
    const int rows = (*marker)->rows, cols = (*marker)->cols;
    if (!isCvMatUsable(marker, rows, cols, 4) || !isCvMatUsable(mask, rows, cols, 1) ||
        (texture && !isCvMatUsable(texture, rows, cols, 12)))
        return false;
    const unsigned char* maskData = (*mask)->data;
    const float* markerData = floats(marker);
    std::size_t used = 0;
    forEachLatticePixel(rows, cols, step, [&](int, int, std::size_t p) {
        if (maskData[p] == 0 && markerData[p] == kUnwrappedMarker)
            ++used;
    });
    if (vertices.size() < used)
        return false;

    const float* textureData = texture ? floats(texture) : nullptr;
    std::size_t k = 0;
    out << std::fixed << std::setprecision(6);
    forEachLatticePixel(rows, cols, step, [&](int, int, std::size_t p) {
        if (maskData[p] != 0 || markerData[p] != kUnwrappedMarker)
            return;
        const Vector3<float>& v = vertices[k++];
        out << static_cast<double>(v.x) << ' ' << static_cast<double>(v.y) << ' ' << static_cast<double>(v.z);
        if (textureData)
            out << ' ' << static_cast<int>(textureData[3 * p] * 255.0f) << ' '
                << static_cast<int>(textureData[3 * p + 1] * 255.0f) << ' '
                << static_cast<int>(textureData[3 * p + 2] * 255.0f);
        out << '\n';
    });
    return true;
}

// Writes each candidate as a count of 3 and its three grid indices. No angle filter is applied
// here, which keeps the number of lines equal to getNumberOfFacesCCW.
void qelPhaseToCoord::saveFacesToDiskCCW(std::ostream& out, const VertexGrid& grid, const CvMat* marker,
                                         int step)
{
    if (!markerRecordFits(marker) || step < 1 || !gridFits(grid, marker->rows, marker->cols))
        return;
    forEachCandidate(*marker, step, [&](int r0, int c0, int r1, int c1, int r2, int c2) {
        out << "3 " << grid[r0][c0] << ' ' << grid[r1][c1] << ' ' << grid[r2][c2] << '\n';
    });
}

// Writes a complete PLY file, with colours if a texture is given and triangles if withFaces is
// set. It returns false without creating the file when the maps do not fit or there are too few
// vertices.
bool qelPhaseToCoord::saveToDiskCCW(const std::string& path, const std::vector<Vector3<float>>& vertices,
                                    CvMat** mask, CvMat** marker, int step, CvMat** texture, bool withFaces)
{
    const int rows = marker && *marker ? (*marker)->rows : 0;
    const int cols = marker && *marker ? (*marker)->cols : 0;
    // A map that does not fit the marker would leave a header without its
    // vertex lines: nothing is written then.
    if (step < 1 || !isCvMatUsable(marker, rows, cols, 4) || !isCvMatUsable(mask, rows, cols, 1) ||
        (texture && !isCvMatUsable(texture, rows, cols, 12))) {
        std::fprintf(stderr, "PLY not written: the mask, marker and texture maps do not fit each other\n");
        return false;
    }
    // A fresh grid is numbered here instead of taking one from the caller. The face lines then
    // refer to vertex lines by their position in this file, counted from 0.
    VertexGrid grid(static_cast<std::size_t>(rows), std::vector<int>(static_cast<std::size_t>(cols), 0));
    const int vertexCount = getNumberOfVertices(grid, mask, marker, step);
    if (vertices.size() < static_cast<std::size_t>(vertexCount)) {
        std::fprintf(stderr, "PLY not written: %zu vertices for %d pixels\n", vertices.size(), vertexCount);
        return false;
    }
    const int faceCount = withFaces ? getNumberOfFacesCCW(*marker, step) : 0;

    std::ofstream out(path);
    if (!out)
        return false;
    // The file format wants '.' decimals whatever the user's locale.
    out.imbue(std::locale::classic());
    // Both counts have to stand in the header ahead of the data, which is why they were worked out
    // first. The order of the properties must match the order in which saveVerticesToDisk writes
    // its columns.
    out << "ply\n"
        << "format ascii 1.0\n"
        << "comment Exported by ORLIX SCANNER v2.0.3\n"
        << "element vertex " << vertexCount << '\n'
        << "property float x\n"
        << "property float y\n"
        << "property float z\n";
    if (texture)
        out << "property uchar red\n"
            << "property uchar green\n"
            << "property uchar blue\n";
    out << "element face " << faceCount << '\n'
        << "property list uchar int vertex_indices\n"
        << "end_header\n";
    if (vertexCount > 0)
        saveVerticesToDisk(out, mask, marker, vertices, step, texture);
    if (withFaces)
        saveFacesToDiskCCW(out, grid, *marker, step);
    // Closing flushes the buffer, so an error such as a full disk may show only now; testing
    // before the close could miss it. A file that failed is removed so that no truncated mesh is
    // left behind.
    out.close();
    if (out.fail()) {
        std::fprintf(stderr, "PLY not written: writing %s failed\n", path.c_str());
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace QVD
