// The COLLADA 1.4.1 writer of qel3DExporter: every mesh of a list, each with
// its material as a phong effect and one node of the visual scene.
#include "qel/meshio/qel3DExporter.h"

#include "qel/io/qelOutputFile.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelMaterial.h"

namespace QVD {

namespace {

constexpr const char* kMakerDomain = "WWW.ORLIX.EXAMPLE";

long long count(std::size_t n)
{
    return static_cast<long long>(n);
}

// Writes one colour child of the phong element, indented for that depth. It reads rgba[0] to
// rgba[3], so the pointer must lead to four floats, and the components are passed on unclamped.
void colour(qelOutputFile& out, const char* element, const float* rgba)
{
    out.text("\t\t\t\t\t\t<").text(element).text(">\n\t\t\t\t\t\t\t<color>");
    out.fixed(rgba[0]).put(' ').fixed(rgba[1]).put(' ').fixed(rgba[2]).put(' ').fixed(rgba[3]);
    out.text("</color>\n\t\t\t\t\t\t</").text(element).text(">\n");
}

// Material ids number the list's entries from 1; the number is appended as it is.
qelOutputFile& materialId(qelOutputFile& out, std::size_t entry)
{
    // Nothing is padded to a width: entry 0 gives Material_001 and entry 11 gives Material_0012.
    // The stream is returned so that a caller can go straight on with a suffix such as -fx.
    return out.text("Material_00").integer(count(entry + 1));
}

}  // namespace

// The drawable meshes are gathered and checked before the file is opened, so a rejected list never
// opens it. The gathered entries are then walked four times, for materials, effects, geometries
// and scene nodes. Those sections are tied together by ids built from the list index, so an id
// changed in one loop must be changed wherever another loop refers to it.
bool qel3DExporter::exportMeshAsDAE(const char* path, qelMeshList* list)
{
    if (!path || !list)
        return false;
    // Entries without a mesh, or whose mesh has nothing to draw, are left out
    // everywhere; the others keep their list index in their ids.
    std::vector<std::pair<std::size_t, const qelMesh*>> meshes;
    for (std::size_t j = 0; j < list->getSize(); ++j) {
        const qelMesh* mesh = list->get(j);
        if (!mesh || !mesh->getVertexData() || !mesh->getFaceData())
            continue;
        const auto& vertices = mesh->getVertexData()->vertices;
        const auto& triangles = mesh->getFaceData()->triangles;
        if (vertices.empty() || triangles.empty())
            continue;
        // One failing mesh ends the whole export; it is not skipped as an empty one is.
        if (!checkMesh(path, vertices, triangles))
            return false;
        // The pair keeps the list index, not the position in this vector. With entries 0 and 2
        // drawable and entry 1 empty, the ids are Material_001 with shape0 and Material_003 with
        // shape2. The mesh pointers are borrowed, so the list must keep its meshes until the last
        // loop is done.
        meshes.emplace_back(j, mesh);
    }
    if (meshes.empty())
        return false;
    qelOutputFile out;
    if (!open(out, path))
        return false;

    // Taken once, so that the created and modified entries carry the same text.
    const std::string time = exportTime();
    out.text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out.text("<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n");
    out.text("\t<asset>\n\t\t<contributor>\n\t\t\t<author>").text(kMakerDomain).text("</author>\n");
    out.text("\t\t\t<authoring_tool>ORLIX RENDERER</authoring_tool>\n\t\t</contributor>\n");
    out.text("\t\t<up_axis>Y_UP</up_axis>\n");
    out.text("\t\t<created>").text(time).text("</created>\n\t\t<modified>").text(time).text("</modified>\n");
    out.text("\t</asset>\n\t<library_images/>\n");

    out.text("\t<library_materials>\n");
    for (const auto& [j, mesh] : meshes) {
        materialId(out.text("\t\t<material id=\""), j).text("\" name=\"");
        materialId(out, j).text("\">\n");
        materialId(out.text("\t\t\t<instance_effect url=\"#"), j).text("-fx\"/>\n\t\t</material>\n");
    }
    out.text("\t</library_materials>\n");

    // Used for a mesh without a material. It is declared outside the loop because m is only a
    // reference to it.
    const qelMaterial fallback;
    out.text("\t<library_effects>\n");
    for (const auto& [j, mesh] : meshes) {
        const qelMaterial& m = mesh->getMaterial() ? *mesh->getMaterial() : fallback;
        materialId(out.text("\t\t<effect id=\""), j).text("-fx\" name=\"");
        materialId(out, j).text("-fx\">\n");
        out.text("\t\t\t<profile_COMMON>\n\t\t\t\t<technique sid=\"common\">\n\t\t\t\t\t<phong>\n");
        // The COLLADA schema fixes the order of the children of phong, from emission down to
        // transparency, so these calls can't be rearranged.
        colour(out, "emission", m.getEmissionColor());
        colour(out, "ambient", m.getAmbientColor());
        colour(out, "diffuse", m.getDiffuseColor());
        colour(out, "specular", m.getSpecularColor());
        out.text("\t\t\t\t\t\t<shininess>\n\t\t\t\t\t\t\t<float>").fixed(m.getShininess());
        out.text("</float>\n\t\t\t\t\t\t</shininess>\n");
        out.text(
            "\t\t\t\t\t\t<reflective>\n\t\t\t\t\t\t\t<color>0 0 0 1</color>\n\t\t\t\t\t\t</reflective>\n");
        out.text("\t\t\t\t\t\t<reflectivity>\n\t\t\t\t\t\t\t<float>1</float>\n\t\t\t\t\t\t</reflectivity>\n");
        // In the default opaque mode (A_ONE) the opacity is the transparent colour's alpha
        // times the transparency: 1 times the material's alpha.
        out.text(
            "\t\t\t\t\t\t<transparent>\n\t\t\t\t\t\t\t<color>0 0 0 1</color>\n\t\t\t\t\t\t</transparent>\n");
        // An alpha of 0.25 gives 1 * 0.25, a surface that is a quarter opaque.
        out.text("\t\t\t\t\t\t<transparency>\n\t\t\t\t\t\t\t<float>").fixed(m.getAlpha());
        out.text("</float>\n\t\t\t\t\t\t</transparency>\n");
        out.text("\t\t\t\t\t</phong>\n\t\t\t\t</technique>\n\t\t\t</profile_COMMON>\n\t\t</effect>\n");
    }
    out.text("\t</library_effects>\n");

    out.text("\t<library_geometries>\n");
    for (const auto& [k, mesh] : meshes) {
        const auto& vertices = mesh->getVertexData()->vertices;
        const auto& triangles = mesh->getFaceData()->triangles;
        // Shapes are numbered from 0 but materials from 1: list entry 2 is shape2 here and
        // Material_003 in its triangles element.
        const long long shape = count(k);
        out.text("\t\t<geometry id=\"shape").integer(shape).text("-lib\" name=\"shape").integer(shape);
        out.text("\">\n\t\t\t<mesh>\n\t\t\t\t<source id=\"shape").integer(shape);
        out.text("-lib-positions\" name=\"position\">\n");
        out.text("\t\t\t\t\t<float_array id=\"shape").integer(shape).text("-lib-positions-array\" count=\"");
        // The array counts single floats, while the accessor below counts vertices with a stride
        // of 3: 100 vertices give 300 here and 100 there.
        out.integer(3 * count(vertices.size())).text("\">");
        for (const auto& v : vertices)
            out.shortest(v.x).put(' ').shortest(v.y).put(' ').shortest(v.z).put(' ');
        out.text("</float_array>\n\t\t\t\t\t<technique_common>\n");
        out.text("\t\t\t\t\t\t<accessor count=\"").integer(count(vertices.size())).text("\" source=\"#shape");
        out.integer(shape).text("-lib-positions-array\" stride=\"3\">\n");
        for (const char* axis : {"X", "Y", "Z"})
            out.text("\t\t\t\t\t\t\t<param name=\"").text(axis).text("\" type=\"float\"/>\n");
        out.text("\t\t\t\t\t\t</accessor>\n\t\t\t\t\t</technique_common>\n\t\t\t\t</source>\n");
        out.text("\t\t\t\t<vertices id=\"shape").integer(shape).text("-lib-vertices\">\n");
        out.text("\t\t\t\t\t<input semantic=\"POSITION\" source=\"#shape").integer(shape);
        out.text("-lib-positions\"/>\n\t\t\t\t</vertices>\n");
        // The material attribute is a symbol, not a reference, so it has no # in front. The
        // instance_material of the scene node binds it to a material.
        out.text("\t\t\t\t<triangles count=\"").integer(count(triangles.size())).text("\" material=\"");
        materialId(out, k).text("\">\n");
        out.text("\t\t\t\t\t<input offset=\"0\" semantic=\"VERTEX\" source=\"#shape").integer(shape);
        out.text("-lib-vertices\"/>\n\t\t\t\t\t<p>");
        // A single input at offset 0 means one index per corner, so p holds three numbers for each
        // triangle, counted from 0 and in the mesh's own corner order.
        for (const auto& t : triangles)
            out.integer(t.V1()).put(' ').integer(t.V2()).put(' ').integer(t.V3()).put(' ');
        out.text("</p>\n\t\t\t\t</triangles>\n\t\t\t</mesh>\n\t\t</geometry>\n");
    }
    out.text("\t</library_geometries>\n");

    // A node's id must not repeat its geometry's: ids are unique in a document.
    out.text("\t<library_visual_scenes>\n\t\t<visual_scene id=\"VisualSceneNode\" name=\"VisualScene\">\n");
    for (const auto& [l, mesh] : meshes) {
        const long long shape = count(l);
        out.text("\t\t\t<node layer=\"L1\" id=\"shape").integer(shape).text("-node\" name=\"shape");
        out.integer(shape)
            .text("\">\n\t\t\t\t<instance_geometry url=\"#shape")
            .integer(shape)
            .text("-lib\">\n");
        out.text("\t\t\t\t\t<bind_material>\n\t\t\t\t\t\t<technique_common>\n");
        // The symbol must equal the material attribute of this shape's triangles, and the target
        // must be the id of the material with a # in front. Both use the same text here.
        materialId(out.text("\t\t\t\t\t\t\t<instance_material symbol=\""), l).text("\" target=\"#");
        materialId(out, l).text("\"/>\n");
        out.text(
            "\t\t\t\t\t\t</technique_common>\n\t\t\t\t\t</bind_material>\n\t\t\t\t</instance_geometry>\n");
        out.text("\t\t\t</node>\n");
    }
    out.text("\t\t</visual_scene>\n\t</library_visual_scenes>\n");
    out.text("\t<scene>\n\t\t<instance_visual_scene url=\"#VisualSceneNode\"/>\n\t</scene>\n</COLLADA>\n");
    return finish(out, path);
}

}  // namespace QVD
