/*
 * Writes the skeleton tests' inputs and computes reference bone positions from an ASF/AMC pair in
 * double precision. AsfModel::read fills bones and frames from the two files, and farEnds walks
 * bones in their stored order, so a parent has to stand before its children there. The matrices
 * multiply column vectors, so in a product the rightmost rotation acts first.
 */
#include "SkeletonTestSupport.h"

#include "support/TestData.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace sktest {

std::string mocap(const std::string& name)
{
    return qeltest::repoTestDataDir() + "/mocap/" + name;
}

std::string bvhModel(const std::string& name)
{
    return qeltest::assimpModelsDir() + "/BVH/" + name;
}

std::string writeTemp(const std::string& name, const std::string& text)
{
    return qeltest::writeFile(qeltest::makeTempDir(), name, text);
}

namespace asf {
const char* const header = "# made for the tests\n:version 1.10\n:units\n  length 0.45\n:root\n"
                           "   order TX TY TZ RX RY RZ\n   axis XYZ\n:bonedata\n";
const char* const hip = "  begin\n     id 7\n     name hip\n     direction 0 -1 0\n     length 2\n"
                        "     axis 0 0 20 XYZ\n    dof rx ry rz\n    limits (-160.0 20.0)\n  end\n";
const char* const knee = "  begin\n     id 2\n     name knee\n     direction 0 -1 0\n     axis 0 0 0 XYZ\n"
                         "    dof rz rx\n  end\n";
const char* const spine =
    "  begin\n     name spine\n     direction 0 1 0\n     length 3\n     axis 0 0 0 XYZ\n  end\n";
const char* const tree = ":hierarchy\n  begin\n    root hip spine\n    hip knee\n  end\n";

// The header ends with :bonedata and the default hierarchy opens with :hierarchy, so the blocks
// land in the section where a reader expects them.
std::string text(const std::string& blocks, const std::string& hierarchy)
{
    return header + blocks + hierarchy;
}
}  // namespace asf

namespace {

using Mat = std::array<std::array<double, 3>, 3>;

Mat identity()
{
    return Mat{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

Mat multiply(const Mat& a, const Mat& b)
{
    Mat r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r[i][j] += a[i][k] * b[k][j];
    return r;
}

Mat transpose(const Mat& a)
{
    Mat r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[j][i];
    return r;
}

Vec rotate(const Mat& a, const Vec& v)
{
    Vec r{};
    for (int i = 0; i < 3; ++i)
        r[i] = a[i][0] * v[0] + a[i][1] * v[1] + a[i][2] * v[2];
    return r;
}

// Right-handed rotation about axis 0, 1 or 2 by degrees.
Mat rotation(int axis, double degrees)
{
    const double t = degrees * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
    Mat r = identity();
    // The two axes after the turning one, in cyclic order, give the signs for all three cases.
    // Axis 1 gives a = 2 and b = 0, so the sine lands at [0][2] and its negative at [2][0].
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    r[a][a] = c;
    r[a][b] = -s;
    r[b][a] = s;
    r[b][b] = c;
    return r;
}

// The angles are indexed x, y, z, while the product is Rz * Ry * Rx, so x turns first.
Mat eulerZYX(const Vec& degrees)
{
    return multiply(rotation(2, degrees[2]), multiply(rotation(1, degrees[1]), rotation(0, degrees[0])));
}

}  // namespace

// Lines before :bonedata are skipped, so the unit factor is not applied and lengths stay as
// written. The root has no block of its own in the file; it is put in first with a fixed dof
// order.
AsfModel AsfModel::read(const std::string& asfPath, const std::string& amcPath)
{
    AsfModel m;
    std::vector<Bone> blocks{Bone{"root", "", {}, 0.0, {}, {"tx", "ty", "tz", "rx", "ry", "rz"}}};
    std::map<std::string, std::string> parents;
    std::ifstream asf(asfPath);
    std::string line, word;
    enum
    {
        Header,
        Blocks,
        Hierarchy
    } section = Header;
    while (std::getline(asf, line)) {
        std::istringstream in(line);
        if (!(in >> word))
            continue;
        if (word == ":bonedata") {
            section = Blocks;
        } else if (word == ":hierarchy") {
            section = Hierarchy;
        } else if (section == Blocks) {
            if (word == "begin")
                blocks.emplace_back();
            else if (word == "name")
                in >> blocks.back().name;
            else if (word == "direction")
                in >> blocks.back().direction[0] >> blocks.back().direction[1] >> blocks.back().direction[2];
            else if (word == "length")
                in >> blocks.back().length;
            else if (word == "axis")
                in >> blocks.back().axis[0] >> blocks.back().axis[1] >> blocks.back().axis[2];
            else if (word == "dof")
                while (in >> word)
                    blocks.back().dofs.push_back(word);
        } else if (section == Hierarchy && word != "begin" && word != "end") {
            // The first word of the line is the parent and the rest are its children, so the map
            // runs from child to parent.
            std::string child;
            while (in >> child)
                parents[child] = word;
        }
    }
    // Parents first: repeat until every bone of the hierarchy is placed.
    std::set<std::string> placed{"root"};
    m.bones.push_back(blocks[0]);
    // A pass that places nothing ends the loop, so bones with no chain to the root are left out.
    // If knee stood before hip in the file, the first pass would place hip and the second knee.
    for (bool grew = true; grew;) {
        grew = false;
        for (Bone& b : blocks) {
            const auto p = parents.find(b.name);
            if (placed.count(b.name) || p == parents.end() || !placed.count(p->second))
                continue;
            b.parent = p->second;
            m.bones.push_back(b);
            placed.insert(b.name);
            grew = true;
        }
    }

    std::ifstream amc(amcPath);
    bool started = false;
    while (std::getline(amc, line)) {
        std::istringstream in(line);
        if (!(in >> word) || word[0] == '#' || word[0] == ':') {
            // Values count only once :DEGREES has been seen; comments and other keywords are
            // passed over.
            started = started || word == ":DEGREES";
            continue;
        }
        if (!started)
            continue;
        // A line that starts with a digit opens a new frame, and the bone lines after it go into
        // that frame.
        if (std::isdigit(static_cast<unsigned char>(word[0]))) {
            m.frames.emplace_back();
            continue;
        }
        std::vector<double>& values = m.frames.back()[word];
        double v;
        while (in >> v)
            values.push_back(v);
    }
    return m;
}

std::map<std::string, Vec> AsfModel::farEnds(int frame) const
{
    std::map<std::string, Vec> ends;
    std::map<std::string, Mat> world;
    for (const Bone& b : bones) {
        Vec rot{}, trans{};
        if (frame >= 0) {
            const auto values = frames[static_cast<std::size_t>(frame)].find(b.name);
            if (values != frames[static_cast<std::size_t>(frame)].end())
                for (std::size_t k = 0; k < b.dofs.size() && k < values->second.size(); ++k) {
                    // The first letter picks rotation or translation and the second the component:
                    // "rx" sets rot[0], "tz" sets trans[2]. Dofs without a value stay 0.
                    const std::string& d = b.dofs[k];
                    (d[0] == 'r' ? rot : trans)[static_cast<std::size_t>(d[1] - 'x')] = values->second[k];
                }
        }
        const Mat a = eulerZYX(b.axis);
        // For a rotation the transpose is the inverse. In the rest pose the dof rotation is the
        // identity, so the whole product is too, whatever the axis.
        const Mat local = multiply(a, multiply(eulerZYX(rot), transpose(a)));
        if (b.parent.empty()) {
            world[b.name] = local;
            ends[b.name] = trans;
            continue;
        }
        // Reads the parent's entry, which exists because bones holds parents first.
        const Mat w = multiply(world[b.parent], local);
        world[b.name] = w;
        const Vec segment =
            rotate(w, Vec{b.direction[0] * b.length, b.direction[1] * b.length, b.direction[2] * b.length});
        const Vec& start = ends[b.parent];
        // A bone starts where its parent ends. In the rest pose a hip of length 2 pointing down
        // from the root ends at (0, -2, 0).
        ends[b.name] = Vec{start[0] + segment[0], start[1] + segment[1], start[2] + segment[2]};
    }
    return ends;
}

}  // namespace sktest
