/*
 * Reads VRML 1.0, Inventor 2.1 and VRML 2.0 text into meshes, and writes meshes as VRML 1.0 or
 * 2.0. For reading, the file is loaded into a Text, its first two words select the version, and
 * readText() parses the rest into a qelVRMLScene, which a MeshBuilder walks to make the meshes.
 * The Text has to outlive the scene and the builder, since parsing works on its bytes. The meshes
 * stay with the builder until the whole walk has succeeded, so a refused file adds nothing to the
 * list.
 */
#include "qel/meshio/qelVRMLFileHandler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qel/io/qelInputFile.h"
#include "qel/io/qelOutputFile.h"
#include "qel/io/qelTextScan.h"
#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/meshio/qelModelTexture.h"
#include "qel/meshio/qelTextureImages.h"
#include "qel/meshio/qelVRMLScene.h"
#include "qel/render/qelMaterial.h"
#include "qel/render/qelTexture2D.h"
#include "qel/util/qelFileReport.h"
#include "qel/util/qelStringUtil.h"

namespace QVD {

namespace {

using Node = qelVRMLScene::Node;

// Instancing through USE can multiply a small file into a huge graph: the
// meshes it would make and the vertices they would hold are bounded.
constexpr double kMaxMeshes = 100'000;
// Counted over all meshes of a file, as instanced coordinates are stored again for each mesh. At
// 12 bytes for three floats the limit stands for about 2.4 GB of positions.
constexpr std::size_t kMaxVertices = 200'000'000;
// Counting and walking both recurse once per level, so this also bounds the stack they use.
constexpr int kMaxTraversalDepth = 1000;

// `fd` only labels the message; callers pass -1 when they have no open file to name.
void report(int fd, const std::string& message)
{
    std::fprintf(stderr, "\n\nFile descriptor %d: %s\n\n", fd, message.c_str());
}

// Printed, and the reason of the caller's report.
void refuse(int fd, const std::string& reason)
{
    report(fd, reason);
    qelFileReport::refuse(reason);
}

// Printed, and a note of the caller's report.
void note(int fd, const std::string& text)
{
    report(fd, text);
    qelFileReport::note(text);
}

// Column-major 4x4 in double, applied to column vectors.
struct Affine
{
    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // The right operand acts first on a point: in A * B, B is applied and then A. The walk
    // therefore multiplies a child's transform on the right of its parent's.
    Affine operator*(const Affine& r) const
    {
        Affine p;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                double s = 0.0;
                for (int k = 0; k < 4; ++k)
                    s += m[k * 4 + row] * r.m[c * 4 + k];
                p.m[c * 4 + row] = s;
            }
        return p;
    }
    Vector3<float> apply(double x, double y, double z) const
    {
        return Vector3<float>(static_cast<float>(m[0] * x + m[4] * y + m[8] * z + m[12]),
                              static_cast<float>(m[1] * x + m[5] * y + m[9] * z + m[13]),
                              static_cast<float>(m[2] * x + m[6] * y + m[10] * z + m[14]));
    }
    static Affine translation(double x, double y, double z)
    {
        Affine a;
        a.m[12] = x;
        a.m[13] = y;
        a.m[14] = z;
        return a;
    }
    static Affine scale(double x, double y, double z)
    {
        Affine a;
        a.m[0] = x;
        a.m[5] = y;
        a.m[10] = z;
        return a;
    }
    // Radians about the axis; identity about a zero axis.
    static Affine rotation(double x, double y, double z, double angle)
    {
        Affine a;
        const double len = std::sqrt(x * x + y * y + z * z);
        if (len == 0.0 || !std::isfinite(len))
            return a;
        x /= len;
        y /= len;
        z /= len;
        // Axis-angle formula for a unit axis, written column by column. For the z axis and a
        // quarter turn c = 0, s = 1 and t = 1, so m[0] = 0, m[1] = 1, m[4] = -1 and m[5] = 0: the
        // point (1, 0, 0) goes to (0, 1, 0).
        const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
        a.m[0] = t * x * x + c;
        a.m[1] = t * x * y + s * z;
        a.m[2] = t * x * z - s * y;
        a.m[4] = t * x * y - s * z;
        a.m[5] = t * y * y + c;
        a.m[6] = t * y * z + s * x;
        a.m[8] = t * x * z + s * y;
        a.m[9] = t * y * z - s * x;
        a.m[10] = t * z * z + c;
        return a;
    }
};

// The first n numbers of a field, over the defaults; what does not convert
// keeps the default.
template <std::size_t N>
std::array<double, N> numbersOr(const Node* node, std::string_view name, std::array<double, N> values)
{
    const qelVRMLScene::Field* f = node ? node->field(name) : nullptr;
    if (!f)
        return values;
    std::vector<double> read;
    // The result of readNumbers() is not looked at, so a partly readable field still gives the
    // numbers it holds. A translation of "5 2" over {0, 0, 0} gives {5, 2, 0}, and numbers beyond
    // N are ignored.
    qelVRMLScene::readNumbers(f->text, read);
    for (std::size_t i = 0; i < N && i < read.size(); ++i)
        values[i] = read[i];
    return values;
}

bool hasField(const Node* node, std::string_view name)
{
    return node && node->field(name);
}

bool boolField(const Node* node, std::string_view name, bool fallback)
{
    const qelVRMLScene::Field* f = node ? node->field(name) : nullptr;
    if (!f)
        return fallback;
    // The last word of the field decides, and any word other than an exact "TRUE" means false. A
    // field without words keeps the fallback.
    bool value = fallback;
    qelVRMLScene::forEachAtom(f->text, [&](std::string_view w) { value = w == "TRUE"; });
    return value;
}

// Translation, centre, rotation, scale orientation and scale of a VRML 2.0
// Transform (a VRML 1.0 Transform names its scale "scaleFactor").
Affine transformOf(const Node* n, std::string_view scaleName)
{
    const auto t = numbersOr<3>(n, "translation", {0, 0, 0});
    const auto c = numbersOr<3>(n, "center", {0, 0, 0});
    const auto r = numbersOr<4>(n, "rotation", {0, 0, 1, 0});
    const auto so = numbersOr<4>(n, "scaleOrientation", {0, 0, 1, 0});
    const auto s = numbersOr<3>(n, scaleName, {1, 1, 1});
    // Read from right to left as a point meets it: move the centre to the origin, turn into the
    // scale axes, scale, turn back, rotate, move the centre back, translate. With centre (1, 0, 0)
    // and scale 2 the point (3, 0, 0) becomes (2, 0, 0), then (4, 0, 0), then (5, 0, 0).
    return Affine::translation(t[0], t[1], t[2]) * Affine::translation(c[0], c[1], c[2]) *
           Affine::rotation(r[0], r[1], r[2], r[3]) * Affine::rotation(so[0], so[1], so[2], so[3]) *
           Affine::scale(s[0], s[1], s[2]) * Affine::rotation(so[0], so[1], so[2], -so[3]) *
           Affine::translation(-c[0], -c[1], -c[2]);
}

// The whole file in the reading buffer, which stays open while it is parsed.
struct Text
{
    qelInputFile file;
    // Points into the buffer of `file` and is valid only as long as this Text lives.
    std::string_view bytes;
    int fd = -1;
};

// Every header starts with "#": a file whose first word does not is refused
// before the whole of it is read.
constexpr std::size_t kHeaderProbe = 64 << 10;

bool loadText(const char* path, Text& text)
{
    if (!path || !text.file.open(path))
        return false;
    text.fd = text.file.descriptor();
    const unsigned char* head = nullptr;
    const std::size_t probed = text.file.peek(kHeaderProbe, head);
    std::size_t first = 0;
    while (first < probed && qelTextScan::isBlank(static_cast<char>(head[first])))
        ++first;
    // The probed bytes alone are passed on, and the callers' header checks then refuse them. A
    // gzip file comes this way too, so read() still sees its first two bytes. When the probe is
    // blank throughout, nothing is decided yet and the whole file is read.
    if (first < probed && head[first] != '#') {
        text.bytes = std::string_view(reinterpret_cast<const char*>(head), probed);
        return true;
    }
    const auto size = static_cast<std::size_t>(text.file.remaining());
    // An empty file is not a reading error: nothing is read, the view is empty, and headerWords()
    // then reports the missing header.
    const unsigned char* bytes = size ? text.file.read(size) : nullptr;
    if (size && !bytes)
        return false;
    text.bytes = std::string_view(reinterpret_cast<const char*>(bytes), size);
    return true;
}

// The first two words (scanf "%s" rules: any white space before each) and
// where the line holding the second one ends.
bool headerWords(std::string_view text, std::string_view& w1, std::string_view& w2, std::size_t& bodyStart)
{
    std::size_t pos = 0;
    std::string_view words[2];
    for (std::string_view& w : words) {
        while (pos < text.size() && qelTextScan::isBlank(text[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < text.size() && !qelTextScan::isBlank(text[pos]))
            ++pos;
        if (pos == start)
            return false;
        w = text.substr(start, pos - start);
    }
    w1 = words[0];
    w2 = words[1];
    // The rest of the header line, such as "utf8", is no part of the scene. In "#VRML V2.0 utf8"
    // followed by a line break, the break is at position 15 and the body starts at 16. Without a
    // break the body is empty.
    const std::size_t eol = text.find('\n', pos);
    bodyStart = eol == std::string_view::npos ? text.size() : eol + 1;
    return true;
}

// Compares exactly, capitals included, whereas readText() ignores case. Through execute() a file
// must pass this stricter test first.
int headerVersion(std::string_view w1, std::string_view w2)
{
    if (w1 == "#VRML" && w2 == "V1.0")
        return qelVRMLFileHandler::HeaderVRML1;
    if (w1 == "#Inventor" && w2 == "V2.1")
        return qelVRMLFileHandler::HeaderInventor;
    if (w1 == "#VRML" && w2 == "V2.0")
        return qelVRMLFileHandler::HeaderVRML2;
    return qelVRMLFileHandler::HeaderUnknown;
}

// Splits an index list at -1 into faces and fans each into triangles, as the
// indices arrive. A face of one or two corners is a format error; a face with
// an index outside the points is left out and counted.
class FaceFan
{
public:
    // m_faceStart begins at the present end of the list, so faces can be added to a mesh that
    // already has some, and dropping a bad face never reaches back into those.
    FaceFan(std::vector<qelFaceIndices3<unsigned int>>& triangles, std::size_t pointCount, bool ccw)
        : m_triangles(triangles), m_pointCount(pointCount), m_ccw(ccw), m_faceStart(triangles.size())
    {}

    void add(long long index)
    {
        if (index == -1) {
            endFace();
            return;
        }
        // Only the first bad index of the first refused face is kept for the note. The face is
        // read on to its end, because the -1 that closes it must still be found.
        if (index < 0 || static_cast<unsigned long long>(index) >= m_pointCount) {
            if (!m_bad && m_refused == 0)
                m_firstBad = index;
            m_bad = true;
        }
        const auto i = static_cast<unsigned int>(index);
        // The first corner stays the hub of the fan and each corner from the third on closes a
        // triangle. The indices 0 1 2 3 -1 give (0, 1, 2) and (0, 2, 3); with ccw false the last
        // two corners change places, giving (0, 2, 1) and (0, 3, 2).
        if (m_corners == 0)
            m_first = i;
        else if (m_corners >= 2 && !m_bad)
            m_triangles.push_back(m_ccw ? qelFaceIndices3<unsigned int>(m_first, m_previous, i)
                                        : qelFaceIndices3<unsigned int>(m_first, i, m_previous));
        m_previous = i;
        ++m_corners;
    }

    // Ends the last face; false when some face had one or two corners.
    bool finish()
    {
        // A list need not end in -1, so what is still open is closed here. After a closing -1
        // there are no corners left and the call changes nothing.
        endFace();
        return !m_short;
    }
    std::size_t refused() const { return m_refused; }
    long long firstBad() const { return m_firstBad; }

private:
    void endFace()
    {
        if (m_corners > 0 && m_corners < 3)
            m_short = true;
        // Triangles made before the bad index turned up are taken back as well. In 0 1 2 99 -1
        // with 10 points, (0, 1, 2) was already added and is removed here.
        if (m_bad) {
            m_triangles.resize(m_faceStart);
            ++m_refused;
        }
        m_faceStart = m_triangles.size();
        m_corners = 0;
        m_bad = false;
    }

    std::vector<qelFaceIndices3<unsigned int>>& m_triangles;
    std::size_t m_pointCount;
    bool m_ccw;
    std::size_t m_faceStart;
    std::size_t m_corners = 0;
    unsigned int m_first = 0;
    unsigned int m_previous = 0;
    bool m_bad = false;
    bool m_short = false;
    std::size_t m_refused = 0;
    long long m_firstBad = 0;
};

// Walks a parsed scene and builds its meshes; nothing reaches the list
// unless the whole walk succeeds.
class MeshBuilder
{
public:
    MeshBuilder(const char* path, int fd)
        : m_path(path), m_label(qelStringUtil::extractFileNameWithExt(path)), m_fd(fd)
    {}

    // The limits are checked on the whole graph before the first mesh is made, so an overgrown
    // scene is refused without building any part of it.
    bool buildVRML2(const qelVRMLScene& scene)
    {
        if (!withinLimits(scene))
            return false;
        for (const Node* n : scene.roots())
            if (!visit2(n, Affine(), 0))
                return false;
        return true;
    }

    bool buildVRML1(const qelVRMLScene& scene)
    {
        if (!withinLimits(scene))
            return false;
        State1 state;
        for (const Node* n : scene.roots())
            if (!visit1(n, state, 0))
                return false;
        return true;
    }

    std::size_t meshCount() const { return m_meshes.size(); }

    // Ownership passes to the list. The builder keeps no pointer to the meshes afterwards.
    void moveInto(qelMeshList& list)
    {
        for (auto& mesh : m_meshes)
            list.add(mesh.release());
        m_meshes.clear();
    }

private:
    // What VRML 1.0 nodes leave in force for the nodes after them. The node pointers are borrowed
    // from the scene, so copying a State1 copies no geometry, and null means that no such node has
    // come yet.
    struct State1
    {
        Affine matrix;
        const Node* coord = nullptr;
        const Node* material = nullptr;
        const Node* texCoord = nullptr;
        std::string texture;
    };

    bool tooLarge()
    {
        refuse(m_fd, "VRML scene graph too large");
        return false;
    }

    // The walk tests the depth again although withinLimits() did: the count looks at a node once,
    // and a node reached a second time by a longer path is taken from the memo without going down.
    bool enter(int depth) { return depth <= kMaxTraversalDepth || tooLarge(); }

    // How many face sets the walk would reach at most (every branch taken),
    // counted once per node.
    double faceSetInstances(const Node* n, int depth, std::unordered_map<const Node*, double>& memo,
                            bool& deep)
    {
        if (!n || deep)
            return 0;
        if (depth > kMaxTraversalDepth) {
            deep = true;
            return 0;
        }
        // A Shape counts as one even when its geometry turns out not to be a face set, so the
        // total is an upper bound.
        if (n->type == "Shape" || n->type == "IndexedFaceSet")
            return 1;
        // Without the memo the count itself would visit every instance. With it, a chain of 60
        // groups that each use the next one twice is summed in 60 steps; the result, 2 to the
        // power 60, is why the count is a double.
        const auto it = memo.find(n);
        if (it != memo.end())
            return it->second;
        double sum = 0;
        for (const Node* c : n->children)
            sum += faceSetInstances(c, depth + 1, memo, deep);
        for (const auto& f : n->fields)
            for (const Node* c : f.nodes)
                sum += faceSetInstances(c, depth + 1, memo, deep);
        memo.emplace(n, sum);
        return sum;
    }

    bool withinLimits(const qelVRMLScene& scene)
    {
        std::unordered_map<const Node*, double> memo;
        bool deep = false;
        double total = 0;
        for (const Node* n : scene.roots())
            total += faceSetInstances(n, 0, memo, deep);
        return (!deep && total <= kMaxMeshes) || tooLarge();
    }

    bool visitAll(const Node* n, std::string_view field, const Affine& m, int depth)
    {
        const qelVRMLScene::Field* f = n->field(field);
        if (f)
            for (const Node* child : f->nodes)
                if (!visit2(child, m, depth + 1))
                    return false;
        return true;
    }

    bool visit2(const Node* n, const Affine& m, int depth)
    {
        if (!n)
            return true;
        if (!enter(depth))
            return false;
        const std::string_view type = n->type;
        if (type == "Transform")
            return visitAll(n, "children", m * transformOf(n, "scale"), depth);
        if (type == "Group" || type == "Anchor" || type == "Billboard" || type == "Collision")
            return visitAll(n, "children", m, depth);
        if (type == "Switch") {
            // The default -1 shows no child, and so does a number past the last choice. The
            // comparisons are made on the double before the cast, so a NaN or a huge value fails
            // them and is never converted to an index.
            const auto which = numbersOr<1>(n, "whichChoice", {-1});
            const qelVRMLScene::Field* choice = n->field("choice");
            if (choice && which[0] >= 0 && which[0] < static_cast<double>(choice->nodes.size()))
                return visit2(choice->nodes[static_cast<std::size_t>(which[0])], m, depth + 1);
            return true;
        }
        if (type == "LOD")
            return visit2(n->fieldNode("level"), m, depth + 1);
        if (type == "Shape")
            return shape2(n, m);
        // Node types without a branch here are passed over without a note, together with whatever
        // lies below them.
        return true;
    }

    bool shape2(const Node* shape, const Affine& m)
    {
        const Node* geometry = shape->fieldNode("geometry");
        if (!geometry || geometry->type != "IndexedFaceSet")
            return true;
        const Node* coord = geometry->fieldNode("coord");
        if (!coord)
            return true;
        // Borrowed: m_meshes owns the mesh once newMesh() has returned true, and the pointer stays
        // good when that vector grows.
        qelMesh* mesh = nullptr;
        if (!newMesh(geometry, coord, m, boolField(geometry, "ccw", true), mesh))
            return false;
        const std::size_t pointCount = mesh->nbVertices();
        VertexData& vd = *mesh->getVertexData();

        const Node* color = geometry->fieldNode("color");
        // The mesh holds one colour for each vertex, so colours given per face or picked by a
        // different index list are left out and the shape keeps its material. The same holds when
        // the count is off: 8 points need exactly 24 numbers.
        if (color && boolField(geometry, "colorPerVertex", true) &&
            perVertex(geometry, "colorIndex", pointCount)) {
            std::vector<double> c;
            if (qelVRMLScene::readNumbers(fieldText(color, "color"), c) && c.size() == 3 * pointCount) {
                vd.colors.reserve(pointCount);
                for (std::size_t i = 0; i < pointCount; ++i)
                    vd.colors.emplace_back(static_cast<float>(c[3 * i]), static_cast<float>(c[3 * i + 1]),
                                           static_cast<float>(c[3 * i + 2]), 1.0f);
            }
        }
        const Node* texCoord = geometry->fieldNode("texCoord");
        if (texCoord && perVertex(geometry, "texCoordIndex", pointCount))
            readTexCoords(texCoord, pointCount, vd);

        const Node* appearance = shape->fieldNode("appearance");
        if (appearance) {
            applyMaterial(appearance->fieldNode("material"), "diffuseColor", *mesh);
            const Node* texture = appearance->fieldNode("texture");
            if (texture && texture->type == "ImageTexture") {
                const std::string url = qelVRMLScene::firstString(fieldText(texture, "url"));
                // The result is not used: a shape whose image cannot be read stays in the scene
                // without it.
                if (!url.empty())
                    m_textures.loadFile(*mesh, resolveTexturePath(m_path, url));
            }
        }
        return true;
    }

    bool visit1(const Node* n, State1& s, int depth)
    {
        if (!n)
            return true;
        if (!enter(depth))
            return false;
        const std::string_view type = n->type;
        if (type == "Separator") {
            // Working on a copy keeps everything set inside a Separator from reaching its later
            // siblings.
            State1 inner = s;
            return visitChildren1(n->children, inner, depth);
        }
        if (type == "TransformSeparator") {
            // Only the matrix is put back. Coordinates, material and texture set inside stay in
            // force for the nodes that follow.
            const Affine saved = s.matrix;
            const bool ok = visitChildren1(n->children, s, depth);
            s.matrix = saved;
            return ok;
        }
        if (type == "Group" || type == "WWWAnchor")
            return visitChildren1(n->children, s, depth);
        if (type == "Switch") {
            const auto which = numbersOr<1>(n, "whichChild", {-1});
            // In VRML 1.0 the value -3 stands for all children; -1, the default, for none. The
            // children share the state `s`, so what they set outlasts the Switch.
            if (which[0] == -3)
                return visitChildren1(n->children, s, depth);
            if (which[0] >= 0 && which[0] < static_cast<double>(n->children.size()))
                return visit1(n->children[static_cast<std::size_t>(which[0])], s, depth + 1);
            return true;
        }
        if (type == "LOD")
            return n->children.empty() || visit1(n->children.front(), s, depth + 1);
        if (type == "Transform") {
            // The new transform goes on the right, so it acts on the points before those already
            // gathered. A Translation followed by a Scale thus scales the shape first and then
            // moves it.
            s.matrix = s.matrix * transformOf(n, "scaleFactor");
        } else if (type == "Translation") {
            const auto t = numbersOr<3>(n, "translation", {0, 0, 0});
            s.matrix = s.matrix * Affine::translation(t[0], t[1], t[2]);
        } else if (type == "Rotation") {
            const auto r = numbersOr<4>(n, "rotation", {0, 0, 1, 0});
            s.matrix = s.matrix * Affine::rotation(r[0], r[1], r[2], r[3]);
        } else if (type == "Scale") {
            const auto f = numbersOr<3>(n, "scaleFactor", {1, 1, 1});
            s.matrix = s.matrix * Affine::scale(f[0], f[1], f[2]);
        } else if (type == "MatrixTransform") {
            // Rows of a row-vector matrix are the columns of ours.
            Affine a;
            // The sixteen numbers go in as they stand: the translation, last row of the written
            // matrix, lands in m[12] to m[14], where apply() looks for it. Numbers missing at the
            // end keep the identity's values.
            a.m = numbersOr<16>(n, "matrix", a.m);
            s.matrix = s.matrix * a;
        } else if (type == "Coordinate3") {
            // This and the other property nodes are only remembered here; faceSet1() reads them
            // when a face set follows.
            s.coord = n;
        } else if (type == "Material") {
            s.material = n;
        } else if (type == "TextureCoordinate2") {
            s.texCoord = n;
        } else if (type == "Texture2") {
            s.texture = qelVRMLScene::firstString(fieldText(n, "filename"));
        } else if (type == "IndexedFaceSet") {
            return faceSet1(n, s);
        }
        return true;
    }

    bool visitChildren1(const std::vector<Node*>& children, State1& s, int depth)
    {
        for (const Node* c : children)
            if (!visit1(c, s, depth + 1))
                return false;
        return true;
    }

    bool faceSet1(const Node* faceSet, const State1& s)
    {
        if (!s.coord)
            return true;
        // Face sets after one Coordinate3 under the same transform share a mesh.
        if (m_lastCoord == s.coord && m_lastMatrix.m == s.matrix.m && !m_meshes.empty())
            return appendFaces(faceSet, *m_meshes.back(), true);
        // Reached only for new coordinates or a changed matrix. Material, texture coordinates and
        // texture are taken at this first face set; later ones that share the mesh add only
        // triangles.
        qelMesh* mesh = nullptr;
        if (!newMesh(faceSet, s.coord, s.matrix, true, mesh))
            return false;
        // Recorded only after newMesh() has succeeded, so that these two always describe the last
        // mesh in m_meshes, the one later faces are added to.
        m_lastCoord = s.coord;
        m_lastMatrix = s.matrix;
        applyMaterial(s.material, "diffuseColor", *mesh);
        if (s.material)
            applyColor(s.material, "ambientColor", *mesh);
        if (s.texCoord && !hasField(faceSet, "textureCoordIndex"))
            readTexCoords(s.texCoord, mesh->nbVertices(), *mesh->getVertexData());
        if (!s.texture.empty())
            m_textures.loadFile(*mesh, resolveTexturePath(m_path, s.texture));
        return true;
    }

    static std::string_view fieldText(const Node* n, std::string_view name)
    {
        const qelVRMLScene::Field* f = n ? n->field(name) : nullptr;
        return f ? f->text : std::string_view();
    }

    // An index field is absent, empty or the same as coordIndex: one value per point.
    static bool perVertex(const Node* faceSet, std::string_view indexField, std::size_t pointCount)
    {
        const std::string_view text = fieldText(faceSet, indexField);
        std::vector<long long> own, coords;
        if (!qelVRMLScene::readIntegers(text, own))
            return false;
        // Without an index list the values are in point order, which is what the mesh needs. A
        // list equal to coordIndex picks value i for point i and comes to the same thing; any
        // other list would need vertices to be split and is not taken.
        if (own.empty())
            return pointCount > 0;
        return qelVRMLScene::readIntegers(fieldText(faceSet, "coordIndex"), coords) && own == coords;
    }

    static void readTexCoords(const Node* texCoord, std::size_t pointCount, VertexData& vd)
    {
        std::vector<double> uv;
        // A count that does not match leaves the texture coordinates empty instead of partly
        // filled: 4 points need exactly 8 numbers.
        if (!qelVRMLScene::readNumbers(fieldText(texCoord, "point"), uv) || uv.size() != 2 * pointCount)
            return;
        vd.texCoords.reserve(pointCount);
        for (std::size_t i = 0; i < pointCount; ++i)
            vd.texCoords.emplace_back(static_cast<float>(uv[2 * i]), static_cast<float>(uv[2 * i + 1]));
    }

    // Diffuse and specular colours, ambient intensity (VRML 2.0) and
    // shininess, which VRML gives in [0, 1] and GL in [0, 128]. A field
    // present with fewer values keeps the defaults 0.9, 0.2 and 0.25 (32).
    static void applyMaterial(const Node* material, std::string_view diffuseName, qelMesh& mesh)
    {
        qelMaterial* target = mesh.getMaterial().get();
        if (!material || !target)
            return;
        // A field the file does not mention leaves the mesh's own material value alone; the
        // defaults here serve only a field that is present but short.
        if (hasField(material, diffuseName)) {
            const auto d = numbersOr<3>(material, diffuseName, {0.9, 0.9, 0.9});
            target->setDiffuseColor(float(d[0]), float(d[1]), float(d[2]));
        }
        if (hasField(material, "specularColor")) {
            const auto sp = numbersOr<3>(material, "specularColor", {0.9, 0.9, 0.9});
            target->setSpecularColor(float(sp[0]), float(sp[1]), float(sp[2]), 1.0f);
        }
        if (hasField(material, "ambientIntensity")) {
            const float a = float(numbersOr<1>(material, "ambientIntensity", {0.2})[0]);
            target->setAmbientColor(a, a, a);
        }
        if (hasField(material, "shininess")) {
            const double sh = numbersOr<1>(material, "shininess", {0.25})[0];
            // Clamping comes before scaling, so 0.5 gives 64 and an out-of-range 1.5 gives 128.
            // The export divides by 128 to undo this.
            target->setShininess(float(std::clamp(sh, 0.0, 1.0) * 128.0));
        }
    }

    static void applyColor(const Node* material, std::string_view name, qelMesh& mesh)
    {
        if (!hasField(material, name))
            return;
        const auto c = numbersOr<3>(material, name, {0.2, 0.2, 0.2});
        mesh.getMaterial()->setAmbientColor(float(c[0]), float(c[1]), float(c[2]));
    }

    // A new mesh holding the coordinates under the matrix and the faces.
    bool newMesh(const Node* faceSet, const Node* coord, const Affine& m, bool ccw, qelMesh*& mesh)
    {
        auto created = std::make_unique<qelMesh>(static_cast<unsigned int>(m_meshes.size()), m_label);
        created->setFilePath(m_path);
        std::vector<Vector3<float>>& vertices = created->getVertexData()->vertices;
        double xyz[3];
        int k = 0;
        // Points are transformed as they are read, so the mesh holds them with the matrix already
        // applied and the numbers need no array of their own.
        const bool numbers = qelVRMLScene::forEachNumber(fieldText(coord, "point"), [&](double v) {
            xyz[k++] = v;
            if (k == 3) {
                vertices.push_back(m.apply(xyz[0], xyz[1], xyz[2]));
                k = 0;
            }
        });
        // A leftover k means the numbers do not come in threes: 7 numbers make two points and
        // leave k at 1. The whole file is then refused, since the points after a lost number would
        // all be shifted.
        if (!numbers || k != 0) {
            refuse(m_fd, "VRML file format error: v");
            return false;
        }
        // Added up over the whole file, so many middling meshes meet the same limit as one huge
        // mesh. Face sets that share a mesh do not come through here and add nothing.
        m_vertexTotal += vertices.size();
        if (m_vertexTotal > kMaxVertices)
            return tooLarge();
        // The points must be in the mesh before this call, because the indices are checked against
        // their number. On failure `created` is freed on return and never enters m_meshes.
        if (!appendFaces(faceSet, *created, ccw))
            return false;
        mesh = created.get();
        m_meshes.push_back(std::move(created));
        return true;
    }

    bool appendFaces(const Node* faceSet, qelMesh& mesh, bool ccw)
    {
        FaceFan fan(mesh.getFaceData()->triangles, mesh.nbVertices(), ccw);
        // Text that is not an integer and a face with under three corners both refuse the file,
        // whereas an index outside the points costs only its face and a note.
        if (!qelVRMLScene::forEachInteger(fieldText(faceSet, "coordIndex"),
                                          [&fan](long long i) { fan.add(i); }) ||
            !fan.finish()) {
            refuse(m_fd, "VRML file format error: t");
            return false;
        }
        if (fan.refused() > 0)
            note(m_fd, "VRML faces refused: " + std::to_string(fan.refused()) +
                           " with an index outside the " + std::to_string(mesh.nbVertices()) +
                           " points (first " + std::to_string(fan.firstBad()) + ")");
        return true;
    }

    std::string m_path;
    std::string m_label;
    int m_fd;
    // One cache for the whole walk, so shapes that name the same image share a single read.
    qelTextureImages m_textures;
    std::size_t m_vertexTotal = 0;
    std::vector<std::unique_ptr<qelMesh>> m_meshes;
    // Only compared with the current coordinates, never read through. Null at the start, so the
    // first face set always makes a mesh.
    const Node* m_lastCoord = nullptr;
    Affine m_lastMatrix;
};

bool wordsEqualIgnoringCase(std::string_view a, const char* b)
{
    return b && qelTextScan::equalsIgnoreCase(a, b);
}

// The reading shared by both versions, on the whole text of the file.
int readText(qelMeshList* list, const char* path, const Text& text, const char* word1, const char* word2,
             bool vrml2)
{
    // The header is looked at again here because readVRML1() and readVRML2() arrive without the
    // version test of read(), with words of the caller's choice.
    std::string_view w1, w2;
    std::size_t bodyStart = 0;
    if (!headerWords(text.bytes, w1, w2, bodyStart)) {
        refuse(text.fd, "VRML header format error");
        return qelVRMLFileHandler::HeaderUnreadable;
    }
    if (!wordsEqualIgnoringCase(w1, word1) || !wordsEqualIgnoringCase(w2, word2)) {
        refuse(text.fd, vrml2 ? "VRML2 header format error" : "VRML1 header format error");
        return qelVRMLFileHandler::HeaderMismatch;
    }
    qelVRMLScene scene;
    std::string error;
    if (!scene.parse(text.bytes.substr(bodyStart), error)) {
        refuse(text.fd, error);
        return qelVRMLFileHandler::NoShape;
    }
    // Declared after the scene and therefore destroyed before it, as it keeps pointers to the
    // scene's nodes. On any return below that does not reach moveInto(), it frees the meshes made
    // so far.
    MeshBuilder builder(path, text.fd);
    if (!(vrml2 ? builder.buildVRML2(scene) : builder.buildVRML1(scene)))
        return qelVRMLFileHandler::NoShape;
    // Only VRML 2.0 treats a scene without meshes as a failure; a VRML 1.0 or Inventor file
    // without face sets returns ShapesRead and adds nothing.
    if (vrml2 && builder.meshCount() == 0) {
        refuse(text.fd, "VRML file holds no Shape with an IndexedFaceSet");
        return qelVRMLFileHandler::NoShape;
    }
    // With a null list the file is still read and checked in full, and the meshes are freed with
    // the builder.
    if (list)
        builder.moveInto(*list);
    return qelVRMLFileHandler::ShapesRead;
}

void writeTriangles(qelOutputFile& out, const qelMesh& mesh, const char* before, const char* after)
{
    const std::size_t n = mesh.nbVertices();
    for (const auto& t : mesh.getFaceData()->triangles) {
        // A triangle that points past the vertices is left out of the output, so each index
        // written has its point in the same file.
        if (t.V1() >= n || t.V2() >= n || t.V3() >= n)
            continue;
        out.text(before).integer(t.V1()).text(", ").integer(t.V2()).text(", ").integer(t.V3()).text(after);
    }
}

// A comment on one line, whatever it holds.
std::string commentLine(const char* comment)
{
    // A line break would end the "#" comment, and what follows it would be read as part of the
    // scene. Null gives an empty comment.
    std::string c = comment ? comment : "";
    std::replace(c.begin(), c.end(), '\n', ' ');
    std::replace(c.begin(), c.end(), '\r', ' ');
    return c;
}

}  // namespace

qelVRMLFileHandler::qelVRMLFileHandler() : m_meshes(std::make_unique<qelMeshList>()) {}

qelVRMLFileHandler::~qelVRMLFileHandler() = default;

int qelVRMLFileHandler::readVRMLHeaderVersion(const char* path)
{
    qelInputFile in;
    // A null path or a file that does not open gives HeaderVRML1, and further down a file with
    // fewer than two words gives HeaderVRML2, so the value alone does not prove that a header was
    // read.
    if (!path || !in.open(path))
        return HeaderVRML1;
    std::string head;
    std::string_view line, w1, w2;
    std::size_t bodyStart = 0;
    // Only lines that hold a word are kept and looked at again: blank lines
    // before the header cost one pass.
    bool found = false;
    while (!found && in.readLine(line)) {
        if (std::all_of(line.begin(), line.end(), qelTextScan::isBlank))
            continue;
        // Lines are gathered because the two words may stand on different ones: "#VRML" alone and
        // "V1.0" on the next line is accepted. The words point into `head`, which does not change
        // once they are found.
        head.append(line).push_back('\n');
        found = headerWords(head, w1, w2, bodyStart);
    }
    if (!found) {
        report(in.descriptor(), "VRML header format error");
        return HeaderVRML2;
    }
    return headerVersion(w1, w2);
}

bool qelVRMLFileHandler::execute(const char* path)
{
    // When memory runs out during the walk, the builder and the text are released on the way here
    // and the list has not been touched, since meshes reach it last.
    try {
        return read(path);
    } catch (const std::bad_alloc&) {
        refuse(-1, "there is not enough memory to read the file");
        return false;
    }
}

bool qelVRMLFileHandler::read(const char* path)
{
    Text text;
    if (!loadText(path, text)) {
        refuse(-1, text.file.error().empty() ? std::string("cannot read ") + (path ? path : "(no path)")
                                             : text.file.error());
        return false;
    }
    // 1f 8b are the bytes every gzip file starts with. The test comes before the header check so
    // that the user is told to unpack the file and not that its header is wrong.
    if (text.bytes.size() >= 2 && static_cast<unsigned char>(text.bytes[0]) == 0x1f &&
        static_cast<unsigned char>(text.bytes[1]) == 0x8b) {
        refuse(text.fd, "VRML file is gzip-compressed: unpack it first");
        return false;
    }
    std::string_view w1, w2;
    std::size_t bodyStart = 0;
    if (!headerWords(text.bytes, w1, w2, bodyStart)) {
        refuse(text.fd, "VRML header format error");
        return false;
    }
    // Inventor 2.1 goes through the VRML 1.0 walk, as its nodes also act on the ones that follow;
    // only the expected header words differ.
    switch (headerVersion(w1, w2)) {
    case HeaderVRML1:
        return readText(m_meshes.get(), path, text, "#VRML", "V1.0", false) == ShapesRead;
    case HeaderInventor:
        return readText(m_meshes.get(), path, text, "#Inventor", "V2.1", false) == ShapesRead;
    case HeaderVRML2:
        return readText(m_meshes.get(), path, text, "#VRML", "V2.0", true) == ShapesRead;
    default:
        refuse(text.fd, "VRML header not recognised");
        return false;
    }
}

// When loading fails this returns false without giving a reason to the report, unlike execute().
// It does not catch a lack of memory either.
bool qelVRMLFileHandler::readVRML1(qelMeshList* list, const char* path, const char* word1, const char* word2)
{
    Text text;
    return loadText(path, text) && readText(list, path, text, word1, word2, false) == ShapesRead;
}

// Returns the Header codes or NoShape, so success has to be tested against ShapesRead. A file that
// cannot be loaded gives NoShape too, the same as a scene that was refused.
int qelVRMLFileHandler::readVRML2(qelMeshList* list, const char* path, const char* word1, const char* word2)
{
    Text text;
    if (!loadText(path, text))
        return NoShape;
    return readText(list, path, text, word1, word2, true);
}

bool qelVRMLFileHandler::export_v1(const qelMesh* mesh, const char* path, const char* comment)
{
    qelOutputFile out;
    if (!mesh || !path || !out.open(path))
        return false;
    // Stands in for a mesh without a material, and has to live as long as the reference below,
    // which may refer to it.
    const qelMaterial defaults;
    const qelMaterial& material = mesh->getMaterial() ? *mesh->getMaterial() : defaults;
    const float* ambient = material.getAmbientColor();
    const float* diffuse = material.getDiffuseColor();
    out.text("#VRML V1.0 ascii\n# ").text(commentLine(comment)).text("\n");
    out.text("Separator {\n\tMaterial {\n");
    out.text("\t\tambientColor ")
        .fixed(ambient[0])
        .put(' ')
        .fixed(ambient[1])
        .put(' ')
        .fixed(ambient[2])
        .put('\n');
    out.text("\t\tdiffuseColor ")
        .fixed(diffuse[0])
        .put(' ')
        .fixed(diffuse[1])
        .put(' ')
        .fixed(diffuse[2])
        .put('\n');
    out.text("\t}\n\tCoordinate3 {\n\t\t point [\n");
    // Positions are written as the mesh stores them; its local matrix is not written.
    for (const auto& v : mesh->getVertexData()->vertices)
        out.text("\t\t\t").shortest(v.x).put(' ').shortest(v.y).put(' ').shortest(v.z).text(",\n");
    out.text("\t\t]\n\t}\n\tIndexedFaceSet {\n\t\t coordIndex [\n");
    writeTriangles(out, *mesh, "\t\t\t", ", -1\n");
    out.text("\t\t]\n\t}\n}\n");
    // Single writes are not tested above, so the result of close() is the only sign of success the
    // caller gets.
    return out.close();
}

bool qelVRMLFileHandler::export_v2(const qelMeshList* list, const char* path, const char* comment)
{
    qelOutputFile out;
    if (!list || !path || !out.open(path))
        return false;
    out.text("#VRML V2.0 utf8\n# ").text(commentLine(comment)).text("\nGroup {\n\tchildren [\n");
    for (const qelMesh* mesh : list->getList()) {
        // Only picked meshes are written. With none picked, the result is still a complete file
        // with an empty Group, which execute() would refuse for holding no shape.
        if (!mesh || !mesh->isPicked())
            continue;
        const qelMaterial defaults;
        const qelMaterial& material = mesh->getMaterial() ? *mesh->getMaterial() : defaults;
        const float* diffuse = material.getDiffuseColor();
        const float* specular = material.getSpecularColor();
        // Back from the 0 to 128 of GL to the 0 to 1 of VRML: 32 is written as 0.25, which
        // applyMaterial() turns into 32 again.
        const double shininess = std::clamp(double(material.getShininess()) / 128.0, 0.0, 1.0);
        out.text("\t\tShape {\n\t\t\tappearance Appearance {\n\t\t\t\tmaterial Material {\n");
        // VRML 2.0 has a single ambient number, so the red part stands for all three; a coloured
        // ambient light comes back as a grey.
        out.text("\t\t\t\t\tambientIntensity ").fixed(material.getAmbientColor()[0]).put('\n');
        out.text("\t\t\t\t\tdiffuseColor ")
            .fixed(diffuse[0])
            .put(' ')
            .fixed(diffuse[1])
            .put(' ')
            .fixed(diffuse[2]);
        out.text("\n\t\t\t\t\tspecularColor ").fixed(specular[0]).put(' ').fixed(specular[1]).put(' ');
        out.fixed(specular[2]).text("\n\t\t\t\t\tshininess ").fixed(shininess).text("\n\t\t\t\t}\n");
        const qelTexture2D* texture = mesh->getTexture2D();
        // Only the file name is written, so the image has to lie beside the exported file to be
        // found again. An image that was embedded in its model has no path and is not named.
        if (texture && !texture->getImagePath().empty())
            out.text("\t\t\t\ttexture ImageTexture { url \"")
                .text(qelStringUtil::extractFileNameWithExt("/" + texture->getImagePath()))
                .text("\" }\n");
        out.text("\t\t\t}\n\tgeometry IndexedFaceSet {\n");
        const VertexData& vd = *mesh->getVertexData();
        const std::size_t n = vd.vertices.size();
        if (n > 0) {
            out.text("\t\tcoord Coordinate {\n\t\t\tpoint [\n");
            for (const auto& v : vd.vertices)
                out.text("\t\t\t\t").shortest(v.x).put(' ').shortest(v.y).put(' ').shortest(v.z).text(",\n");
            out.text("\t\t\t]\n\t\t}\n");
        }
        // Written only with one colour per vertex, and without a colorIndex, which shape2() reads
        // as colours in point order. The texture coordinates below follow the same rule.
        if (n > 0 && vd.colors.size() == n) {
            out.text("\t\tcolor Color {\n\t\t\tcolor [\n");
            for (const auto& c : vd.colors)
                out.text("\t\t\t\t").fixed(c.r).put(' ').fixed(c.g).put(' ').fixed(c.b).text(",\n");
            out.text("\t\t\t]\n\t\t}\n");
        }
        if (n > 0 && vd.texCoords.size() == n) {
            out.text("\t\ttexCoord TextureCoordinate {\n\t\t\tpoint [\n");
            for (const auto& t : vd.texCoords)
                out.text("\t\t\t\t").shortest(t.x).put(' ').shortest(t.y).text(",\n");
            out.text("\t\t\t]\n\t\t}\n");
        }
        // No "ccw" field is written, so a reader takes the default TRUE, which keeps the corner
        // order of the triangles as stored.
        if (mesh->nbFaces() > 0) {
            out.text("\t\tcoordIndex [");
            writeTriangles(out, *mesh, "\n\t\t\t\t", ", -1");
            out.text("\n\t\t\t]\n");
        }
        out.text("\t\t}\n\t  }\n");
    }
    out.text("\t]\n}\n");
    return out.close();
}

}  // namespace QVD
