/*
 * Draws one mesh with its overlays and keeps its GPU buffers in step with the vertex and face
 * arrays in main memory. A full render sets transform, material and state, then passes through the
 * shader and texture step to renderPrimitives, which chooses client arrays, buffer objects or a
 * vertex array object. Buffer draws are limited by what the buffers hold, client draws by the
 * arrays themselves. Vertices have to be uploaded before indices, because triangles are checked
 * against the vertex count the buffer holds. The drawing methods expect a current GL context.
 */
#include <GL/glew.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "qel/math/Matrix4x4.h"
#include "qel/mesh/qelMesh.h"
#include "qel/meshdata/qelMeshData.h"
#include "qel/render/hasCurrentGLContext.h"
#include "qel/render/qelBufferObjects.h"
#include "qel/render/qelMaterial.h"
#include "qel/render/qelOverlayState.h"
#include "qel/render/qelShader.h"
#include "qel/render/qelTextureAbstract.h"
#include "qel/render/qelVertexArray.h"
#include "qel/render/renderClientArrays.h"
#include "qel/render/waitForGpuFence.h"
#include "qel/widgets/qelBoudingBoxWidget.h"
#include "qel/render/qelGLCamera.h"
#include "qel/widgets/qelAnnotateWidget.h"
#include "qel/widgets/qelAxesWidget.h"
#include "qel/widgets/qelGLUtil.h"

namespace QVD {

namespace {

using Triangle = qelFaceIndices3<unsigned int>;
// indexData reinterprets the triangle array as plain unsigned ints, which works only while a
// triangle has no padding or extra members.
static_assert(sizeof(Triangle) == 3 * sizeof(unsigned int), "triangles go to GL as packed indices");

// Indexed by buffer slot, so the entries must stay in the order of the BufferType values;
// updateBuffers tests a mask against them.
constexpr int kSlotBits[GLModes::BufferTypeCount] = {
    GLModes::VertexBit,   GLModes::NormalBit,   GLModes::ColorBit,    GLModes::SecColorBit,
    GLModes::TexCoordBit, GLModes::FogCoordBit, GLModes::EdgeFlagBit, GLModes::IndexBit};

// Narrows a 64-bit count to the int that GL takes: negative values become 0 and larger ones
// INT_MAX, instead of wrapping.
int clampToInt(long long n)
{
    return static_cast<int>(std::clamp(n, 0LL, static_cast<long long>(INT_MAX)));
}

// The triangles whose indices all lie below vertexCount: the array itself when
// every one does, otherwise the valid ones copied into scratch.
const std::vector<Triangle>& drawableTriangles(const std::vector<Triangle>& triangles,
                                               std::size_t vertexCount, std::vector<Triangle>& scratch)
{
    // The usual case returns the caller's array without a copy. The result may instead refer to
    // scratch, so scratch must live as long as the result is used.
    if (qelMeshData::hasValidIndices(triangles, vertexCount))
        return triangles;
    scratch.clear();
    for (const Triangle& t : triangles)
        if (t.getMax() < vertexCount)
            scratch.push_back(t);
    return scratch;
}

// Gives null for an empty array, so a caller passes a null index pointer together with a triangle
// count of 0.
const unsigned int* indexData(const std::vector<Triangle>& triangles)
{
    return triangles.empty() ? nullptr : reinterpret_cast<const unsigned int*>(triangles.data());
}

// An attribute array to draw from client memory: null when it holds fewer
// entries than there are positions (empty arrays included).
template <class T>
const T* clientArray(const std::vector<T>& array, std::size_t vertexCount)
{
    // A shorter array is refused because GL would read one entry per vertex and run past its end.
    return !array.empty() && array.size() >= vertexCount ? array.data() : nullptr;
}

bool isProgramCurrent()
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program != 0;
}

}  // namespace

// Copies one attribute array into its buffer, creating the buffer or updating an existing one. An
// array that is empty, shorter than the positions or too large is skipped, and the call then
// leaves the buffer as it was.
void qelMesh::uploadAttribute(GLModes::BufferType slot, bool create)
{
    const VertexData& v = *m_vertexData;
    const void* data = nullptr;
    std::size_t count = 0;
    switch (slot) {
    case GLModes::Vertex:
        data = v.vertices.data(), count = v.vertices.size();
        break;
    case GLModes::Normal:
        data = v.normals.data(), count = v.normals.size();
        break;
    case GLModes::Color:
        data = v.colors.data(), count = v.colors.size();
        break;
    case GLModes::SecColor:
        data = v.secondaryColors.data(), count = v.secondaryColors.size();
        break;
    case GLModes::TexCoord:
        data = v.texCoords.data(), count = v.texCoords.size();
        break;
    case GLModes::FogCoord:
        data = v.fogCoords.data(), count = v.fogCoords.size();
        break;
    case GLModes::EdgeFlag:
        data = v.edgeFlags.data(), count = v.edgeFlags.size();
        break;
    default:
        return;
    }
    if (count == 0 || (slot != GLModes::Vertex && count < v.vertices.size()))
        return;
    // Computed in 64 bits because the buffer calls take the size as an int; a product beyond
    // INT_MAX would otherwise reach them truncated.
    const long long bytes = static_cast<long long>(count) * qelBufferObjects::elementBytes(slot);
    if (bytes > INT_MAX)
        return;
    if (create)
        m_vbo->create(data, static_cast<int>(bytes), slot);
    else
        m_vbo->update(data, static_cast<int>(bytes), slot);
}

// Uploads the triangles that the vertex buffer can serve. An empty triangle array leaves the index
// buffer untouched, whereas an array with no valid triangle empties it.
void qelMesh::uploadIndices(bool create)
{
    const std::vector<Triangle>& triangles = m_faceData->triangles;
    if (triangles.empty())
        return;
    // The count comes from the vertex buffer, not from the array in memory, since an indexed draw
    // reads the buffer. If a vertex upload was skipped, the indices are checked against what is
    // really there.
    const auto vertexCount = static_cast<std::size_t>(m_vbo->heldElements(GLModes::Vertex));
    std::vector<Triangle> scratch;
    const std::vector<Triangle>& valid = drawableTriangles(triangles, vertexCount, scratch);
    // At 12 bytes per triangle the limit allows 178,956,970 triangles, which take 2,147,483,640
    // bytes; one more would exceed INT_MAX.
    const long long bytes = static_cast<long long>(valid.size()) * sizeof(Triangle);
    if (bytes > INT_MAX)
        return;
    // An update of null data is ignored, but an index buffer with none of its
    // triangles valid any more must still be emptied.
    static const unsigned int none = 0;
    const void* data = valid.empty() ? &none : static_cast<const void*>(valid.data());
    if (create)
        m_vbo->create(data, static_cast<int>(bytes), GLModes::Index);
    else
        m_vbo->update(data, static_cast<int>(bytes), GLModes::Index);
}

void qelMesh::createBuffers()
{
    if (!hasCurrentGLContext())
        return;
    // Runs over the attribute slots, which come before Index in the enum. The indices follow
    // separately because their check needs the vertex buffer to be filled.
    for (int s = GLModes::Vertex; s < GLModes::Index; ++s)
        uploadAttribute(static_cast<GLModes::BufferType>(s), true);
    uploadIndices(true);
}

// Refreshes the slots named in the mask. Without a current GL context it returns without doing
// anything and does not tell the caller.
void qelMesh::updateBuffers(int mask)
{
    if (!hasCurrentGLContext())
        return;
    // Read before the uploads so that a change in the number of held vertices can be noticed
    // afterwards.
    const long long verticesBefore = m_vbo->heldElements(GLModes::Vertex);
    for (int s = GLModes::Vertex; s < GLModes::Index; ++s)
        if (mask & kSlotBits[s])
            uploadAttribute(static_cast<GLModes::BufferType>(s), false);
    // Indices checked against another vertex count must be checked again.
    const bool verticesChanged = m_vbo->heldElements(GLModes::Vertex) != verticesBefore;
    // A mask with only the vertex bit can therefore upload indices too: if the held count goes
    // from 4 to 8, triangles using vertices 4 to 7 that were filtered out before now become
    // drawable.
    if ((mask & GLModes::IndexBit) || (verticesChanged && m_vbo->slot(GLModes::Index).isCreated()))
        uploadIndices(false);
}

// Switches the generic attributes on before a vertex array draw and off after it. Both tables
// follow the order of the buffer slots, so position s means the same attribute in each and is also
// cast to the slot.
void qelMesh::enableVertexArrayAttributes(bool on)
{
    const VertexData& v = *m_vertexData;
    const bool nonEmpty[7] = {!v.vertices.empty(),        !v.normals.empty(),   !v.colors.empty(),
                              !v.secondaryColors.empty(), !v.texCoords.empty(), !v.fogCoords.empty(),
                              !v.edgeFlags.empty()};
    void (qelBufferObjects::*const enable[7])(bool) = {
        &qelBufferObjects::enableVertexAttribute,         &qelBufferObjects::enableNormalAttribute,
        &qelBufferObjects::enableColorAttribute,          &qelBufferObjects::enableSecColorAttribute,
        &qelBufferObjects::enableMultiTexCoord0Attribute, &qelBufferObjects::enableFogCoordAttribute,
        &qelBufferObjects::enableIsOnEdgeAttribute};
    // An attribute is switched on only if its buffer covers every vertex; otherwise it is
    // explicitly switched off, so the draw cannot read past the end of a short buffer.
    for (int s = 0; s < 7; ++s)
        if (nonEmpty[s])
            (m_vbo.get()->*enable[s])(on && m_vbo->holdsEveryVertex(static_cast<GLModes::BufferType>(s)));
}

// Number of vertices or indices a buffer draw may use: the smaller of what the mesh wants and what
// the buffers hold. For 4 vertices and 2 triangles, mode 1 gives 4 and mode 5 gives 6; if the
// index buffer holds only one triangle, mode 5 gives 3.
int qelMesh::bufferDrawCount(int renderMode) const
{
    if (renderMode < 1 || renderMode > 10)
        return 0;
    // Quads and quad strips too take only the indices there are.
    const long long wanted =
        renderMode == 1 ? static_cast<long long>(nbVertices()) : 3 * static_cast<long long>(nbFaces());
    const qelBufferObject& index = m_vbo->slot(GLModes::Index);
    // Without a usable index buffer the draw takes vertices in order, so the limit becomes the
    // held vertex count: min(6, 4) = 4 in the example above.
    const bool elements = renderMode != 1 && index.isEnabled() && index.isCreated();
    const long long held =
        elements ? 3 * m_vbo->heldElements(GLModes::Index) : m_vbo->heldElements(GLModes::Vertex);
    return clampToInt(std::min(wanted, held));
}

// Sends the mesh's geometry to GL by the chosen route, without touching matrices, material, shader
// or texture. The caller sets those first.
void qelMesh::renderPrimitives()
{
    const int renderMode = m_glProperty.getRenderMode();
    PrimitiveRenderingType type = m_primitiveRenderingType;
    if (type == ClientArrays) {
        renderClientPrimitives(renderMode);
        return;
    }
    if (type != VertexArrayObject && type != BufferObjects)
        return;
    // Without a program only generic attribute 0 reaches fixed-function GL.
    if (type == VertexArrayObject && !isProgramCurrent())
        type = BufferObjects;
    // A pending update is done here, at draw time, and must come before the count below, which
    // depends on what the buffers hold.
    if (m_buffersNeedUpdate) {
        updateBuffers(m_updateMask);
        m_buffersNeedUpdate = false;
    }
    // In this mode the masked slots are uploaded again on every draw, so changes to the arrays
    // show without anyone setting the update flag.
    if (m_realtimeBufferUpdating)
        updateBuffers(m_updateMask);
    const int count = bufferDrawCount(renderMode);
    if (type == BufferObjects) {
        m_vbo->render(renderMode, count);
        return;
    }
    if (!m_vao->bind())
        return;
    // The attributes are on only for this one draw and are switched off while the vertex array
    // object is still bound, because that object stores their enabled state.
    enableVertexArrayAttributes(true);
    m_vbo->draw(renderMode, count);
    enableVertexArrayAttributes(false);
    m_vao->unbind();
}

// Draws straight from main memory, so no upload is needed and edits to the arrays show at once.
// Short attribute arrays are passed as null and left out of the draw.
void qelMesh::renderClientPrimitives(int renderMode)
{
    if (renderMode < 1 || renderMode > 10)
        return;
    const VertexData& v = *m_vertexData;
    const std::size_t n = v.vertices.size();
    if (n == 0)
        return;
    const unsigned int primitive = qelBufferObjects::primitiveOf(renderMode);
    const Vector3<float>* normals = clientArray(v.normals, n);
    const Color4<float>* colors = clientArray(v.colors, n);
    const Color4<float>* secondaryColors = clientArray(v.secondaryColors, n);
    const Vector2<float>* texCoords = clientArray(v.texCoords, n);
    const Vector3<float>* fogCoords = clientArray(v.fogCoords, n);
    const unsigned char* edgeFlags = clientArray(v.edgeFlags, n);
    // Mode 1 passes no indices and counts vertices. The other modes below count triangles, not
    // indices: 2 triangles are passed as 2 here, while bufferDrawCount gives 6.
    if (renderMode == 1) {
        renderClientArrays(v.vertices.data(), normals, colors, secondaryColors, texCoords, fogCoords,
                           edgeFlags, nullptr, clampToInt(static_cast<long long>(n)), primitive);
        return;
    }
    std::vector<Triangle> scratch;
    const std::vector<Triangle>& triangles = drawableTriangles(m_faceData->triangles, n, scratch);
    renderClientArrays(v.vertices.data(), normals, colors, secondaryColors, texCoords, fogCoords, edgeFlags,
                       indexData(triangles), clampToInt(static_cast<long long>(triangles.size())), primitive);
}

// Draws the geometry with the mesh's shader and texture if it has usable ones. It does not apply
// the mesh's matrix, so callers multiply it onto the modelview stack first.
void qelMesh::renderPrimitivesWithShaderAndTexture()
{
    if (!m_enabled)
        return;
    const unsigned int program = m_shader ? m_shader->getProgram() : 0;
    // glIsProgram guards against a name that no longer belongs to a program; the mesh is then
    // drawn without its own shader.
    const bool isProgram = program != 0 && glIsProgram(program);
    if (isProgram) {
        // The program has to be current before the uniforms are set, because glUniform calls write
        // to the program in use.
        glUseProgram(program);
        Matrix4x4<float> modelView, projection;
        // Read back from GL so that the shader gets the view transform together with the mesh
        // matrix the caller has just multiplied in.
        glGetFloatv(GL_MODELVIEW_MATRIX, modelView.ptr());
        glGetFloatv(GL_PROJECTION_MATRIX, projection.ptr());
        m_shader->setUniformMatrix4("modelViewMatrix", modelView);
        m_shader->setUniformMatrix4("projectionMatrix", projection);
        // The inverse transpose keeps normals perpendicular to the surface under uneven scaling: a
        // scale of (2, 1, 1) scales normals by (0.5, 1, 1).
        m_shader->setUniformMatrix4("normalMatrix", modelView.getInverseTranspose());
    }
    const bool textured = m_texture && m_texture->isEnabled() && !m_vertexData->texCoords.empty();
    if (textured) {
        glClientActiveTexture(GL_TEXTURE0);
        m_texture->bindTexture();
        m_texture->updateLargestSupportedAnisotropy();
        m_texture->updateFilteringOption();
        m_texture->updateTextureWrap();
        m_texture->updateTextureEnvMode();
        m_texture->enableGLTexture();
        // A sampler uniform takes the number of a texture unit, not the name of a texture.
        if (isProgram)
            m_shader->setUniformInt("tex", 0);
    }
    renderPrimitives();
    if (textured) {
        glClientActiveTexture(GL_TEXTURE0);
        m_texture->unbindTexture();
        m_texture->disableGLTexture();
    }
    // The current program is asked for again because drawing may have changed it. Only the mesh's
    // own program is released, so a mesh without a shader leaves the caller's program in use.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    if (program != 0 && static_cast<unsigned int>(current) == program)
        glUseProgram(0);
}

// Draws the mesh in full: surface first, then silhouette, selection, lines, dots, normals,
// boundary loops and widgets. A disabled mesh returns before anything is pushed, which keeps the
// GL stacks balanced.
void qelMesh::render()
{
    if (!m_enabled)
        return;
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glPushAttrib(0xFFFFF);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // From here to the matching pop, coordinates are in the mesh's own space, so the overlays can
    // use its vertices and box unchanged.
    glMultMatrixf(m_absMatrix.ptr());

    m_animation.update();
    m_glProperty.renderAll();
    m_material->setPerVertexColorEnable();
    m_material->render();
    renderPrimitivesWithShaderAndTexture();
    m_material->setPerVertexColorDisable();
    qelBoudingBoxWidget& box = *m_bbox;
    // The silhouette is given the sum of the box's sides as its measure of size: a box of 2 by 3
    // by 4 gives 9.
    m_glProperty.renderSilhouetteEdge(box.getWidth() + box.getHeight() + box.getDepth());
    // Clears the state left by the surface pass before the overlays are drawn with their own
    // settings.
    qelGLProperty::resetGLStates();

    if (m_selectedPointsShown)
        renderSelectedVertex(this);
    if (m_selectedTrianglesShown)
        renderSelectedFace(this);
    if (m_flatLines)
        renderFlatLines();
    if (m_dotsRendering)
        renderDots();

    const VertexData& v = *m_vertexData;
    const float diagonal = box.getDiagonalLength();
    std::vector<Vector3<float>> segments;
    // Normal lengths are relative to the box diagonal, so they suit meshes of different scale: a
    // diagonal of 10 and a size of 0.05 give 0.5.
    if (m_vertexNormalRendering) {
        qelMeshData::accumulateVerticesNormals(diagonal * m_vertexNormalsSize, v.vertices, v.normals,
                                               segments);
        qelGLUtil::renderLines(segments.data(), static_cast<unsigned int>(segments.size()),
                               m_vertexNormalsColour, 1.0f, GL_LINES);
    }
    if (m_faceNormalRendering) {
        // The buffer is shared with the vertex normals; without clearing it those would be drawn a
        // second time in the face normal colour.
        segments.clear();
        qelMeshData::accumulateFacesNormals(diagonal * m_faceNormalsSize, v.vertices, m_faceData->triangles,
                                            m_faceData->faceNormals, segments);
        qelGLUtil::renderLines(segments.data(), static_cast<unsigned int>(segments.size()),
                               m_faceNormalsColour, 1.0f, GL_LINES);
    }
    // GL_LINE_LOOP joins the last point to the first, so a loop need not repeat its starting
    // point.
    for (const std::vector<Vector3<float>>& loop : v.boundaryLoops)
        qelGLUtil::renderLines(loop.data(), static_cast<unsigned int>(loop.size()),
                               Color4<float>(0.9f, 0.0f, 0.0f, 1.0f), 1.5f, GL_LINE_LOOP);
    if (m_axes && m_axes->isEnabled()) {
        // The axes are moved to the box centre on every draw, so they follow a mesh whose box
        // changes.
        m_axes->setPosition(box.getCenter());
        m_axes->render();
    }
    box.render();
    if (m_selectablePoint && m_picked) {
        const Vector3<float> centre = box.getCenter();
        qelGLUtil::renderPoints(&centre, 1, Color4<float>(0.0f, 1.0f, 0.0f, 1.0f), 4.0f);
    }
    if (m_annotate && m_annotate->isEnabled()) {
        const Vector3<float> centre = box.getCenter();
        Vector3<float> window;
        // The annotation is placed in window coordinates, so the centre is projected again on each
        // draw.
        qelGLCamera::getWorldToViewCoord(centre.ptr(), window.ptr());
        m_annotate->setPosition(window);
        m_annotate->render();
    }
    if (m_faceIdsShown)
        qelGLUtil::renderFacesIDs(v.vertices, m_faceData->triangles);
    if (m_vertexIdsShown)
        qelGLUtil::renderVerticesIDs(v.vertices);

    // The matrix is popped before the attributes, because glPopAttrib can bring back the caller's
    // matrix mode and the pop would then act on another stack.
    glPopMatrix();
    glPopAttrib();
    glPopClientAttrib();
}

// Draws only the surface with shader and texture, without material setup or overlays. It saves no
// attributes and does not choose a matrix mode, so the caller must have the modelview stack
// current.
void qelMesh::render2()
{
    if (!m_enabled)
        return;
    glPushMatrix();
    glMultMatrixf(m_absMatrix.ptr());
    renderPrimitivesWithShaderAndTexture();
    glPopMatrix();
}

// Draws the mesh flattened onto its shadow plane in the shadow colour's state. Nothing happens
// unless both the mesh and its shadow are enabled.
void qelMesh::renderShadow()
{
    if (!m_enabled || !m_shadow)
        return;
    Matrix4x4<float> shadow;
    shadow.createShadowMatrix(m_shadowPlane, m_shadowLightDirection);
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_MATERIAL);
    glShadeModel(GL_FLAT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The matrices apply to a vertex in reverse order of these calls: first the mesh's own matrix,
    // then the projection onto the plane, and last the shift by the shadow position.
    glTranslatef(m_shadowPosition.x, m_shadowPosition.y, m_shadowPosition.z);
    glMultMatrixf(shadow.ptr());
    glColor4f(m_shadowColour.r, m_shadowColour.g, m_shadowColour.b, m_shadowColour.a);
    glPushMatrix();
    glMultMatrixf(m_absMatrix.ptr());
    // Goes directly to renderPrimitives so that the mesh's own shader and texture are not bound
    // for the shadow.
    renderPrimitives();
    glPopMatrix();
    glPopMatrix();
    // The shade model belongs to GL_LIGHTING_BIT, which is not among the groups pushed above, so
    // it is set by hand. It ends as GL_SMOOTH whatever the caller had.
    glShadeModel(GL_SMOOTH);
    glPopAttrib();
}

// Draws the vertices as points of one size by the mesh's current rendering route, between
// pushOverlayState and popOverlayState. It relies on the caller for the modelview matrix.
void qelMesh::renderPoints(const Color4<float>& colour, float size)
{
    const VertexData& v = *m_vertexData;
    if (v.vertices.empty())
        return;
    pushOverlayState();
    glColor4f(colour.r, colour.g, colour.b, colour.a);
    glPointSize(size);
    // The vertex array may have grown since the last upload, so the buffer routes draw no more
    // than both sides have: 100 vertices in memory and 80 in the buffer give 80.
    const int held =
        clampToInt(std::min(static_cast<long long>(v.vertices.size()), m_vbo->heldElements(GLModes::Vertex)));
    if (m_primitiveRenderingType == VertexArrayObject) {
        if (m_vao->bind()) {
            m_vbo->enableVertexAttribute(true);
            if (held > 0) {
                waitForGpuFence();
                glDrawArrays(GL_POINTS, 0, held);
            }
            glDisableVertexAttribArray(0);
            m_vao->unbind();
        }
    } else if (m_primitiveRenderingType == BufferObjects) {
        if (m_vbo->slot(GLModes::Vertex).bind()) {
            // With a buffer bound, the null pointer means offset 0 in that buffer, so the bind has
            // to come first.
            glVertexPointer(3, GL_FLOAT, 0, nullptr);
            glEnableClientState(GL_VERTEX_ARRAY);
            if (held > 0) {
                waitForGpuFence();
                glDrawArrays(GL_POINTS, 0, held);
            }
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
    } else if (m_primitiveRenderingType == ClientArrays) {
        // This route reads main memory and so ignores the held count. It also passes the vertex
        // colours, if there is one for each vertex.
        renderClientPoints(v.vertices.data(), clientArray(v.colors, v.vertices.size()),
                           clampToInt(static_cast<long long>(v.vertices.size())));
    }
    popOverlayState();
}

void qelMesh::renderDots()
{
    if (!m_dotsRendering)
        return;
    float largest = 1.0f;
    glGetFloatv(GL_POINT_SIZE_MAX, &largest);
    // Capped at half the largest point size because the outline is drawn twice as large. With a
    // maximum of 64, a dot size of 40 becomes 32 and its outline 64; a size of 5 stays 5 with an
    // outline of 10.
    const float size = std::min(m_dotSize, 0.5f * largest);
    // The larger black points go first so that the coloured ones land on top and leave a dark rim.
    // Both share the dot colour's alpha.
    renderPoints(Color4<float>(0.0f, 0.0f, 0.0f, m_dotColour.a), 2.0f * size);
    renderPoints(m_dotColour, size);
}

// Draws the triangle edges over the surface by switching polygons to line mode. A mesh with fewer
// than two faces gets no lines.
void qelMesh::renderFlatLines()
{
    if (nbFaces() < 2)
        return;
    pushOverlayState();
    glDisable(GL_LIGHT0);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // A negative factor pulls the lines towards the viewer so they do not fight the surface for
    // depth. It scales with the line width, so a width of 2 gives -4, and acts on the polygon's
    // depth slope.
    glPolygonOffset(-2.0f * m_flatLinesWidth, 0.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(m_flatLinesWidth);
    glColor4f(m_flatLinesColour.r, m_flatLinesColour.g, m_flatLinesColour.b, m_flatLinesColour.a);
    if (m_primitiveRenderingType == VertexArrayObject) {
        if (m_vao->bind()) {
            m_vbo->enableVertexAttribute(true);
            m_vbo->draw(5, bufferDrawCount(5));
            glDisableVertexAttribArray(0);
            m_vao->unbind();
        }
    } else if (m_primitiveRenderingType == BufferObjects) {
        const qelBufferObject& index = m_vbo->slot(GLModes::Index);
        if (m_vbo->slot(GLModes::Vertex).bind()) {
            glVertexPointer(3, GL_FLOAT, 0, nullptr);
            glEnableClientState(GL_VERTEX_ARRAY);
            const int count = clampToInt(
                std::min(3 * static_cast<long long>(nbFaces()), 3 * m_vbo->heldElements(GLModes::Index)));
            // An empty index buffer gives a count of 0 and the draw is skipped. The index buffer
            // must be bound, since the null pointer below is an offset into it.
            if (index.bind() && count > 0) {
                waitForGpuFence();
                glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
            }
            // Both targets are unbound because a bound buffer would turn the pointers of a later
            // client array draw into offsets.
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
    } else if (m_primitiveRenderingType == ClientArrays) {
        std::vector<Triangle> scratch;
        const std::vector<Triangle>& triangles =
            drawableTriangles(m_faceData->triangles, m_vertexData->vertices.size(), scratch);
        renderClientTriangles(m_vertexData->vertices.data(), indexData(triangles),
                              clampToInt(static_cast<long long>(triangles.size())));
    }
    glPolygonOffset(0.0f, 0.0f);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    popOverlayState();
}

// Marks the selected vertices of the given mesh, which need not be this one. It returns false when
// there is nothing to draw.
bool qelMesh::renderSelectedVertex(const qelMesh* mesh)
{
    if (!mesh || !mesh->isVerticesEnabled())
        return false;
    const VertexData& v = *mesh->m_vertexData;
    // selectionCount only decides whether anything is drawn; the number of points sent comes from
    // the array sizes further down.
    if (v.vertices.empty() || v.selectedVertices.empty() || v.selectionCount == 0)
        return false;
    pushOverlayState();
    // Without a depth test the selection also shows through surfaces in front of it.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glColor4f(1.0f, 1.0f, 0.0f, 0.5f);
    glDepthRange(0.0, 0.999999);
    glPointSize(3.0f);
    // One entry per vertex; entries beyond the vertices are stale.
    const std::size_t count = std::min(v.selectedVertices.size(), v.vertices.size());
    renderClientVertices(v.selectedVertices.data(), clampToInt(static_cast<long long>(count)), GL_POINTS);
    popOverlayState();
    return true;
}

// Tints the selected triangles of the given mesh. It depends on isVerticesEnabled just as the
// vertex version does, and returns true even if the index check leaves no triangle to draw.
bool qelMesh::renderSelectedFace(const qelMesh* mesh)
{
    if (!mesh || !mesh->isVerticesEnabled())
        return false;
    const VertexData& v = *mesh->m_vertexData;
    const FaceData& f = *mesh->m_faceData;
    if (v.vertices.empty() || f.triangles.empty() || f.selectedTriangles.empty() || f.selectionCount == 0)
        return false;
    pushOverlayState();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glColor4f(1.0f, 0.0f, 0.0f, 0.3f);
    std::vector<Triangle> scratch;
    // The selection keeps its own copies of triangle indices, which may refer to vertices that are
    // gone, so they are checked against the current vertices before use.
    const std::vector<Triangle>& selected =
        drawableTriangles(f.selectedTriangles, v.vertices.size(), scratch);
    renderClientTriangles(v.vertices.data(), indexData(selected),
                          clampToInt(static_cast<long long>(selected.size())));
    popOverlayState();
    return true;
}

}  // namespace QVD
