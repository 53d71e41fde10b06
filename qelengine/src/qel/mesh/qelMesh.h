#pragma once
// One triangle mesh of the document: shared vertex and face data, the objects
// that draw it, its per-mesh widgets, an animation, transforms and display
// switches. Built without a GL context; owned by the mesh list.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qel/math/Color4.h"
#include "qel/math/Matrix4x4.h"
#include "qel/math/Vector3.h"
#include "qel/math/Vector4.h"
#include "qel/meshdata/FaceData.h"
#include "qel/meshdata/VertexData.h"
#include "qel/render/GLModes.h"
#include "qel/render/qelAnimation.h"
#include "qel/render/qelGLProperty.h"

namespace QVD {

class qelMaterial;
class qelTextureAbstract;
class qelTexture2D;
class qelTexture3D;
class qelCubeMapTexture;
class qelBoudingBoxWidget;
class qelAnnotateWidget;
class qelAxesWidget;
class qelGizmoWidget;
class qelBufferObjects;
class qelVertexArray;
class qelShader;

class qelMesh
{
public:
    // How the primitives are issued.
    enum PrimitiveRenderingType : int
    {
        VertexArrayObject = 0,
        BufferObjects = 1,
        ClientArrays = 2
    };
    // The mirror plane by the coordinate it negates: 0 x, 1 y, 2 z.
    enum Plane : int
    {
        YZ = 0,
        XZ = 1,
        XY = 2
    };

    qelMesh(unsigned int id, const std::string& label);
    // A deep copy, equal to getClone of the source.
    qelMesh(const qelMesh& other);
    // Shares the eleven sub-objects of the other mesh and copies every other field;
    // the render-state set is assigned as a set, so this mesh keeps its own
    // render function.
    qelMesh& operator=(const qelMesh& other) = default;
    // Releases the shared pointers only: a shallow copy that shares the
    // geometry keeps it.
    ~qelMesh();

    // New mesh sharing geometry, material, texture, widgets, buffers and shader.
    qelMesh* getShallowCopy() const;
    // New independent mesh; the caller owns it.
    qelMesh* getClone() const;
    static void copy(const qelMesh* source, qelMesh* target, bool deep);
    void copy(const qelMesh* source, bool deep) { copy(source, this, deep); }
    // Empties the vertex and face data (for every holder of them).
    void clearData();

    // Colour operations on the vertex colours.
    void generatePerVertexColor(const Color4<float>& colour);
    void setPerVertexColor(const Color4<float>& colour);
    void setPerVertexColor(float r, float g, float b);
    void setColor(const Color4<float>& colour);
    Color4<float> getColor() const;
    void updateVertexColorBrightness(const std::vector<Color4<float>>& base, float x);
    void updateVertexColorContrast(const std::vector<Color4<float>>& base, float x);
    void updateVertexColorRed(const std::vector<Color4<float>>& base, float x);
    void updateVertexColorGreen(const std::vector<Color4<float>>& base, float x);
    void updateVertexColorBlue(const std::vector<Color4<float>>& base, float x);
    void updateVertexColorAlpha(float a);
    void updateVertexColorToGrayscale();
    void updateVertexColorToInverted();
    void updateVertexColorToGammaCorrection(float gamma);
    void setTranslucencyAlpha(float a);

    // Marks the buffers of the mask for upload at the next draw (GLModes::AllBuffers = all).
    void meshChanged(int mask)
    {
        m_updateMask = mask;
        m_buffersNeedUpdate = true;
    }
    void meshChanged() { meshChanged(GLModes::AllBuffers); }
    bool isBuffersUpdateNeeded() const { return m_buffersNeedUpdate; }
    int getUpdateMask() const { return m_updateMask; }
    void setRealtimeBufferUpdatingEnabled(int mask, bool on)
    {
        m_updateMask = mask;
        m_realtimeBufferUpdating = on;
    }
    bool isRealtimeBufferUpdatingEnabled() const { return m_realtimeBufferUpdating; }

    // Every attribute switch from whether its array is non-empty, or all off.
    void setAttributesEnabled(bool on);

    // GPU buffers and drawing (qelMeshRender.cpp); all need the view's GL
    // context current. An attribute array holding fewer entries than there
    // are positions is neither uploaded nor drawn, and the index buffer holds
    // only the triangles whose indices lie below the uploaded vertex count.

    // One fresh GL buffer per non-empty array.
    void createBuffers();
    // Re-uploads the non-empty arrays whose bits the mask sets (GLModes::UpdateBit).
    void updateBuffers(int mask);
    void updateAllBuffers() { updateBuffers(GLModes::AllBuffers); }
    // The whole mesh with its material, texture, shader, render states and
    // overlays, under its absolute matrix; nothing while the mesh is disabled.
    void render();
    // Only the primitives under the absolute matrix.
    void render2();
    // The planar shadow on the shadow plane, while the shadow is on.
    void renderShadow();
    // The primitives wrapped in the shader program and the texture. The mesh
    // list draws them for picking, and the render-state set redraws through it.
    void renderPrimitivesWithShaderAndTexture();

    std::uint64_t nbVertices() const { return m_vertexData ? m_vertexData->vertices.size() : 0; }
    std::uint64_t nbFaces() const { return m_faceData ? m_faceData->triangles.size() : 0; }

    const std::shared_ptr<VertexData>& getVertexData() const { return m_vertexData; }
    void setVertexData(const std::shared_ptr<VertexData>& d) { m_vertexData = d; }
    const std::shared_ptr<FaceData>& getFaceData() const { return m_faceData; }
    void setFaceData(const std::shared_ptr<FaceData>& d) { m_faceData = d; }
    const std::shared_ptr<qelMaterial>& getMaterial() const { return m_material; }
    void setMaterial(const std::shared_ptr<qelMaterial>& m) { m_material = m; }
    const std::shared_ptr<qelTextureAbstract>& getTexture() const { return m_texture; }
    void setTexture(const std::shared_ptr<qelTextureAbstract>& t) { m_texture = t; }
    qelTexture2D* getTexture2D() const;
    qelTexture3D* getTexture3D() const;
    qelCubeMapTexture* getCubeMapTexture() const;
    const std::shared_ptr<qelBoudingBoxWidget>& getBBox() const { return m_bbox; }
    void setBBox(const std::shared_ptr<qelBoudingBoxWidget>& b) { m_bbox = b; }
    const std::shared_ptr<qelAnnotateWidget>& getAnnotateWidget() const { return m_annotate; }
    void setAnnotateWidget(const std::shared_ptr<qelAnnotateWidget>& a) { m_annotate = a; }
    const std::shared_ptr<qelAxesWidget>& getAxesWidget() const { return m_axes; }
    void setAxesWidget(const std::shared_ptr<qelAxesWidget>& a) { m_axes = a; }
    const std::shared_ptr<qelGizmoWidget>& getGizmoWidget() const { return m_gizmo; }
    void setGizmoWidget(const std::shared_ptr<qelGizmoWidget>& g) { m_gizmo = g; }
    const std::shared_ptr<qelBufferObjects>& getVbo() const { return m_vbo; }
    void setVbo(const std::shared_ptr<qelBufferObjects>& v) { m_vbo = v; }
    const std::shared_ptr<qelVertexArray>& getVao() const { return m_vao; }
    void setVao(const std::shared_ptr<qelVertexArray>& v) { m_vao = v; }
    const std::shared_ptr<qelShader>& getShader() const { return m_shader; }
    void setShader(const std::shared_ptr<qelShader>& s) { m_shader = s; }
    qelAnimation& getAnimation() { return m_animation; }
    const qelAnimation& getAnimation() const { return m_animation; }
    void setAnimation(const qelAnimation& a) { m_animation = a; }
    qelGLProperty& getGLProperty() { return m_glProperty; }
    const qelGLProperty& getGLProperty() const { return m_glProperty; }
    void setGLProperty(const qelGLProperty& p) { m_glProperty.set(p); }

    void setFlatLinesEnabled(bool on = true) { m_flatLines = on; }
    void setFlatLinesDisabled() { m_flatLines = false; }
    bool isFlatLinesEnabled() const { return m_flatLines; }
    unsigned int getId() const { return m_id; }
    void setId(unsigned int id) { m_id = id; }
    void setEnabled(bool on = true) { m_enabled = on; }
    void setDisabled() { m_enabled = false; }
    bool isEnabled() const { return m_enabled; }
    void setPicked(bool on) { m_picked = on; }
    bool isPicked() const { return m_picked; }
    void setSelectableEnabled(bool on) { m_selectable = on; }
    bool isSelectableEnabled() const { return m_selectable; }
    void setSelectablePointEnabled(bool on) { m_selectablePoint = on; }
    bool isSelectablePointEnabled() const { return m_selectablePoint; }
    void setCopiedEnabled(bool on) { m_copied = on; }
    bool isCopiedEnabled() const { return m_copied; }
    const std::string& getFilePath() const { return m_filePath; }
    void setFilePath(const std::string& p) { m_filePath = p; }
    const std::string& getLabel() const { return m_label; }
    void setLabel(const std::string& l) { m_label = l; }
    const Matrix4x4<float>& getAbsMatrix() const { return m_absMatrix; }
    void setAbsMatrix(const Matrix4x4<float>& m) { m_absMatrix = m; }
    const Matrix4x4<float>& getLocalMatrix() const { return m_localMatrix; }
    void setLocalMatrix(const Matrix4x4<float>& m) { m_localMatrix = m; }
    float getDotSize() const { return m_dotSize; }
    void setDotSize(float s) { m_dotSize = s; }
    void setDotsRenderingEnabled(bool on = true) { m_dotsRendering = on; }
    void setDotsRenderingDisabled() { m_dotsRendering = false; }
    bool isDotsRenderingEnabled() const { return m_dotsRendering; }
    const Color4<float>& getDotColor() const { return m_dotColour; }
    void setDotColor(const Color4<float>& c) { m_dotColour = c; }
    const Color4<float>& getFlatLinesColor() const { return m_flatLinesColour; }
    void setFlatLinesColor(const Color4<float>& c) { m_flatLinesColour = c; }
    float getFlatLinesWidth() const { return m_flatLinesWidth; }
    void setFlatLinesWidth(float w) { m_flatLinesWidth = w; }
    void setSelectedPointsEnabled(bool on) { m_selectedPointsShown = on; }
    bool isSelectedPointsEnabled() const { return m_selectedPointsShown; }
    void setSelectedTrianglesEnabled(bool on) { m_selectedTrianglesShown = on; }
    bool isSelectedTrianglesEnabled() const { return m_selectedTrianglesShown; }
    void setTwoSidedSelection(bool on) { m_twoSidedSelection = on; }
    bool getTwoSidedSelection() const { return m_twoSidedSelection; }
    void setVerticesIdsEnabled(bool on) { m_vertexIdsShown = on; }
    void setVerticesIdsDisabled(bool off) { m_vertexIdsShown = !off; }
    bool isVerticesIdsEnabled() const { return m_vertexIdsShown; }
    void setFacesIdsEnabled(bool on) { m_faceIdsShown = on; }
    void setFacesIdsDisabled(bool off) { m_faceIdsShown = !off; }
    bool isFacesIdsEnabled() const { return m_faceIdsShown; }
    PrimitiveRenderingType getPrimitiveRenderingType() const { return m_primitiveRenderingType; }
    void setPrimitiveRenderingType(PrimitiveRenderingType t) { m_primitiveRenderingType = t; }
    float getFaceNormalsSize() const { return m_faceNormalsSize; }
    void setFaceNormalsSize(float s) { m_faceNormalsSize = s; }
    float getVertexNormalsSize() const { return m_vertexNormalsSize; }
    void setVertexNormalsSize(float s) { m_vertexNormalsSize = s; }
    const Color4<float>& getFaceNormalsColor() const { return m_faceNormalsColour; }
    void setFaceNormalsColor(const Color4<float>& c) { m_faceNormalsColour = c; }
    const Color4<float>& getVertexNormalsColor() const { return m_vertexNormalsColour; }
    void setVertexNormalsColor(const Color4<float>& c) { m_vertexNormalsColour = c; }

    // Attribute switches; each also sets the enabled flag of its buffer slot.
    void setVerticesEnabled(bool on) { setAttribute(GLModes::Vertex, on); }
    void setNormalsEnabled(bool on) { setAttribute(GLModes::Normal, on); }
    void setColorsEnabled(bool on) { setAttribute(GLModes::Color, on); }
    void setSecColorsEnabled(bool on) { setAttribute(GLModes::SecColor, on); }
    void setTexCoordEnabled(bool on) { setAttribute(GLModes::TexCoord, on); }
    void setFogCoordEnabled(bool on) { setAttribute(GLModes::FogCoord, on); }
    void setEdgeFlagEnabled(bool on) { setAttribute(GLModes::EdgeFlag, on); }
    void setIndicesEnabled(bool on) { setAttribute(GLModes::Index, on); }
    bool isVerticesEnabled() const { return m_attributes[GLModes::Vertex]; }
    bool isNormalsEnabled() const { return m_attributes[GLModes::Normal]; }
    bool isColorsEnabled() const { return m_attributes[GLModes::Color]; }
    bool isSecColorsEnabled() const { return m_attributes[GLModes::SecColor]; }
    bool isTexCoordEnabled() const { return m_attributes[GLModes::TexCoord]; }
    bool isFogCoordEnabled() const { return m_attributes[GLModes::FogCoord]; }
    bool isEdgeFlagEnabled() const { return m_attributes[GLModes::EdgeFlag]; }
    bool isIndicesEnabled() const { return m_attributes[GLModes::Index]; }

    void setFaceNormalRenderingEnabled(bool on) { m_faceNormalRendering = on; }
    void setFaceNormalRenderingDisabled(bool off) { m_faceNormalRendering = !off; }
    bool isFaceNormalRenderingEnabled() const { return m_faceNormalRendering; }
    void setVertexNormalRenderingEnabled(bool on) { m_vertexNormalRendering = on; }
    void setVertexNormalRenderingDisabled(bool off) { m_vertexNormalRendering = !off; }
    bool isVertexNormalRenderingEnabled() const { return m_vertexNormalRendering; }
    void setShadowEnabled(bool on = true) { m_shadow = on; }
    void setShadowDisabled() { m_shadow = false; }
    bool isShadowEnabled() const { return m_shadow; }
    const Vector4<float>& getShadowLightDirection() const { return m_shadowLightDirection; }
    void setShadowLightDirection(const Vector4<float>& d) { m_shadowLightDirection = d; }
    const Vector4<float>& getShadowNormalPlane() const { return m_shadowPlane; }
    void setShadowNormalPlane(const Vector4<float>& p) { m_shadowPlane = p; }
    const Vector3<float>& getShadowPosition() const { return m_shadowPosition; }
    void setShadowPosition(const Vector3<float>& p) { m_shadowPosition = p; }
    const Color4<float>& getShadowColor() const { return m_shadowColour; }
    void setShadowColor(const Color4<float>& c) { m_shadowColour = c; }

    unsigned int nbE() const { return m_edgeCount; }
    void nbE(unsigned int n) { m_edgeCount = n; }
    float getSurfaceArea() const { return m_surfaceArea; }
    void setSurfaceArea(float a) { m_surfaceArea = a; }
    float getSurfaceVolume() const { return m_volume; }
    void setSurfaceVolume(float v) { m_volume = v; }
    const Vector3<float>& getCenterOfMass() const { return m_centerOfMass; }
    void setCenterOfMass(const Vector3<float>& c) { m_centerOfMass = c; }
    float getNormalizedScaleFactor() const { return m_normalizedScaleFactor; }
    void setNormalizedScaleFactor(float f) { m_normalizedScaleFactor = f; }

    // Properties and geometry (qelMeshGeometry.cpp). They change the shared
    // vertex and face data in place and never touch the GPU: callers mark the
    // changed buffers with meshChanged. Transforms rebuild the bounding box.
    // Triangles with an index beyond the vertices are refused, never read.

    // Surface area, signed volume (positive for a closed mesh wound counter-
    // clockwise seen from outside), centre of mass and distinct edge count.
    // Triangles with an index past the vertices set all four to zero.
    void accumulateProperties();
    // (p1 - p0) x (p2 - p0) per triangle; the CW forms give its negation.
    void computeFacesNormals(bool normalize);
    void computeFacesNormalsCW(bool normalize);
    void recomputeFacesNormals(bool normalize);
    void recomputeFacesNormalsCW(bool normalize);
    // Mean of the face normals around each vertex; needs one face normal per
    // triangle. Unused vertices get (0, 0, 0).
    void computeVerticesNormals(bool normalize);
    void recomputeVerticesNormals(bool normalize);
    // One tangent per triangle from positions and texture coordinates.
    void computeFaceTangents();
    void computeBoundingBox();
    // Reverses every winding (first and third index swapped).
    void reverseMeshFaces();
    // The largest extent of the bounding box.
    float computeNormalizedScaleFactor() const;
    // Scales about the box centre to a largest extent of 2, and back. A mesh
    // without extent, without a valid box or with a non-finite position is left
    // as it is, and normalize returns false.
    bool normalize();
    void revertNormalizedMesh();
    Vector3<float> getVerticesSum() const;
    // Mean position; (0, 0, 0) without vertices.
    Vector3<float> getBaryCenter() const;
    void translateToOriginBaryCenter(const Vector3<float>& centre);
    // Maps the box [minimum, maximum] onto [-0.5, 0.5] per axis; nothing when
    // the box has no extent on some axis.
    void translateToOriginCentroid(const Vector3<float>& minimum, const Vector3<float>& maximum);
    void translate(const Vector3<float>& t);
    void translateX(float d) { translate(Vector3<float>(d, 0.0f, 0.0f)); }
    void translateY(float d) { translate(Vector3<float>(0.0f, d, 0.0f)); }
    void translateZ(float d) { translate(Vector3<float>(0.0f, 0.0f, d)); }
    // About the box centre.
    void scale(const Vector3<float>& s);
    void scaleX(float s) { scale(Vector3<float>(s, 1.0f, 1.0f)); }
    void scaleY(float s) { scale(Vector3<float>(1.0f, s, 1.0f)); }
    void scaleZ(float s) { scale(Vector3<float>(1.0f, 1.0f, s)); }
    // Degrees, about an axis through the box centre (or the given centre).
    void rotateX(float degrees, bool normalsToo);
    void rotateY(float degrees, bool normalsToo);
    void rotateZ(float degrees, bool normalsToo);
    void rotateXYZ(float degrees, const Vector3<float>& axis, bool normalsToo);
    void rotateXYZ(float degrees, const Vector3<float>& axis, const Vector3<float>& centre, bool normalsToo);
    // The matrix without (rotate) and with (transform) its translation;
    // normals go through its inverse transpose.
    void rotate(const Matrix4x4<float>& m, bool normalsToo);
    void transform(const Matrix4x4<float>& m, bool normalsToo);
    // Mirrors in a plane through the box centre and keeps the surface right
    // side out: windings reversed, normals and tangents mirrored.
    void mirror(Plane plane);
    // Smoothing passes on the mesh's own arrays; false without vertices or
    // triangles. Callers build the neighbour cache (and the border flags when
    // keeping borders) before and recompute box and normals after.
    bool basicLaplacianSmoothing(int iterations, bool keepBorder);
    bool taubinSmoothing(int iterations, float lambda, float mu, bool keepBorder);
    bool fujiwaraSmoothing(int iterations, float factor, bool keepBorder);
    bool alexanderBelyaevSmoothing(int iterations, int normalIterations, int vertexIterations, float angle,
                                   bool keepBorder);
    // Clean-up through qelMeshData; box, normals and properties are not recomputed.
    void deleteSelectedFaces();
    // Point clouds only: a mesh with triangles is left as it is.
    void deleteSelectedVertices();
    void removeDuplicateVertices();
    void removeUnusedVertices();
    void removeDuplicateFaces();

private:
    void uploadAttribute(GLModes::BufferType slot, bool create);
    void uploadIndices(bool create);
    void enableVertexArrayAttributes(bool on);
    // Elements a buffer draw of the render mode may take without reading past
    // what the buffers hold.
    int bufferDrawCount(int renderMode) const;
    void renderPrimitives();
    void renderClientPrimitives(int renderMode);
    void renderPoints(const Color4<float>& colour, float size);
    void renderDots();
    void renderFlatLines();
    static bool renderSelectedVertex(const qelMesh* mesh);
    static bool renderSelectedFace(const qelMesh* mesh);

    void computeProperties(float& area, float& volume, Vector3<float>& centre);
    // Vertices and triangles present, every index below the vertex count.
    bool hasUsableTriangles() const;
    void writeFacesNormals(bool clockwise, bool normalize);
    void writeVerticesNormals(bool normalize);
    void applyMatrix(const Matrix4x4<float>& m, bool withTranslation, bool normalsToo);
    void setAttribute(GLModes::BufferType slot, bool on);
    // Colours are edited only while there is exactly one per vertex.
    bool hasPerVertexColors() const;

    std::shared_ptr<VertexData> m_vertexData;
    std::shared_ptr<FaceData> m_faceData;
    std::shared_ptr<qelMaterial> m_material;
    std::shared_ptr<qelTextureAbstract> m_texture;
    std::shared_ptr<qelBoudingBoxWidget> m_bbox;
    std::shared_ptr<qelAnnotateWidget> m_annotate;
    std::shared_ptr<qelAxesWidget> m_axes;
    std::shared_ptr<qelGizmoWidget> m_gizmo;
    std::shared_ptr<qelBufferObjects> m_vbo;
    std::shared_ptr<qelVertexArray> m_vao;
    std::shared_ptr<qelShader> m_shader;
    qelAnimation m_animation;
    qelGLProperty m_glProperty;
    bool m_realtimeBufferUpdating = false;
    bool m_buffersNeedUpdate = false;
    std::int32_t m_updateMask = 0;
    bool m_flatLines = false;
    unsigned int m_id;
    bool m_enabled = true;
    bool m_picked = true;
    bool m_selectable = false;
    bool m_selectablePoint = true;
    bool m_copied = false;
    std::string m_filePath;
    std::string m_label;
    Matrix4x4<float> m_absMatrix;
    Matrix4x4<float> m_localMatrix;
    float m_dotSize = 3.0f;
    bool m_dotsRendering = false;
    Color4<float> m_dotColour{0.8f, 0.8f, 0.8f, 1.0f};
    Color4<float> m_flatLinesColour{0.0f, 0.0f, 0.0f, 1.0f};
    float m_flatLinesWidth = 1.0f;
    bool m_selectedPointsShown = false;
    bool m_selectedTrianglesShown = false;
    bool m_twoSidedSelection = true;
    bool m_vertexIdsShown = false;
    bool m_faceIdsShown = false;
    PrimitiveRenderingType m_primitiveRenderingType = BufferObjects;
    float m_faceNormalsSize = 0.02f;
    float m_vertexNormalsSize = 0.02f;
    Color4<float> m_faceNormalsColour{0.0f, 1.0f, 1.0f, 1.0f};
    Color4<float> m_vertexNormalsColour{1.0f, 1.0f, 0.0f, 1.0f};
    bool m_attributes[GLModes::BufferTypeCount] = {false, false, false, false, false, false, false, false};
    bool m_faceNormalRendering = false;
    bool m_vertexNormalRendering = false;
    bool m_shadow = false;
    Vector4<float> m_shadowLightDirection{-1.0f, 1.0f, 0.0f, 0.0f};
    Vector4<float> m_shadowPlane{0.0f, 1.0f, 0.0f, 0.0f};
    Vector3<float> m_shadowPosition{0.0f, 0.0f, 0.0f};
    Color4<float> m_shadowColour{0.1f, 0.1f, 0.1f, 1.0f};
    unsigned int m_edgeCount = 0;
    float m_surfaceArea = 0.0f;
    float m_volume = 0.0f;
    Vector3<float> m_centerOfMass{0.0f, 0.0f, 0.0f};
    float m_normalizedScaleFactor = 1.0f;
};

}  // namespace QVD
