/*
 * Draws the shared unit-size meshes as spheres, cylinders, cones and arrows by setting up the
 * model-view matrix and submitting a table as client arrays. The single solids scale a table
 * directly. The arrows first place a frame for the whole shape and then call the cylinder and cone
 * drawers inside it. Each drawer pairs glPushMatrix with glPopMatrix, which is what makes this
 * nesting work.
 */
#include "qel/widgets/qelShapeWidgets.h"

#include <GL/glew.h>

#include "qel/render/renderClientArrays.h"
#include "qel/widgets/qelShapeTables.h"

namespace QVD {

namespace {

// draw passes the triangle rows through a reinterpret_cast, so padding in the vector type would
// shift the indices.
static_assert(sizeof(Vector3<int>) == 3 * sizeof(unsigned int), "table rows go to GL as packed indices");

void draw(const qelShapeTable& table)
{
    renderClientTrianglesWithNormals(table.positions.data(), table.normals.data(),
                                     reinterpret_cast<const unsigned int*>(table.triangles.data()),
                                     static_cast<int>(table.triangles.size()));
}

// GL applies the last call to the vertices first, so the shape turns about its own origin and then
// moves to (x, y, z). Angle 0 skips the rotation, which lets the arrow parts pass a zero axis.
void place(float angle, float axisX, float axisY, float axisZ, float x, float y, float z)
{
    glTranslatef(x, y, z);
    if (angle != 0.0f)
        glRotatef(angle, axisX, axisY, axisZ);
}

// Table shapes stand on the local origin: scaled by diameter and height.
void renderScaled(const qelShapeTable& table, float diameter, float height, float angle, float axisX,
                  float axisY, float axisZ, float x, float y, float z)
{
    glPushMatrix();
    place(angle, axisX, axisY, axisZ, x, y, z);
    // Issued last and so applied first, along the table's own axes: the diameter scales the
    // cross-section and the height scales z, whatever the rotation.
    glScalef(diameter, diameter, height);
    draw(table);
    glPopMatrix();
}

}  // namespace

void qelSphereWidget::Render(float size, const Vector3<float>& centre, int level)
{
    glPushMatrix();
    glTranslatef(centre.x, centre.y, centre.z);
    glScalef(size, size, size);
    draw(qelShapeTables::sphere(level));
    glPopMatrix();
}

void qelCylinderWidget::Render(float diameter, float height, float angle, float axisX, float axisY,
                               float axisZ, float x, float y, float z, int segments)
{
    renderScaled(qelShapeTables::cylinder(segments), diameter, height, angle, axisX, axisY, axisZ, x, y, z);
}

void qelConeWidget::Render(float diameter, float height, float angle, float axisX, float axisY, float axisZ,
                           float x, float y, float z, int segments)
{
    renderScaled(qelShapeTables::cone(segments), diameter, height, angle, axisX, axisY, axisZ, x, y, z);
}

void qelArrowWidget::Render(float diameter, float length, bool headAtEnd, float angle, float axisX,
                            float axisY, float axisZ, float x, float y, float z, int segments)
{
    // Diameter 0.4 and length 2 give a head of 0.8 and a shaft of 1.2. The length must exceed
    // twice the diameter for a shaft to remain.
    const float head = 2.0f * diameter;
    const float shaft = length - head;
    glPushMatrix();
    place(angle, axisX, axisY, axisZ, x, y, z);
    if (headAtEnd) {
        qelCylinderWidget::Render(diameter, shaft, 0, 0, 0, 0, 0, 0, 0, segments);
        // The cone table points down -z. Half a turn about x points it up, with its base at the
        // shaft's end and its tip at shaft + head = length.
        qelConeWidget::Render(head, head, 180.0f, 1, 0, 0, 0, 0, shaft, segments);
    } else {
        // Unturned, with the base at z = head, the tip lands on the arrow's origin.
        qelConeWidget::Render(head, head, 0, 0, 0, 0, 0, 0, head, segments);
        qelCylinderWidget::Render(diameter, shaft, 0, 0, 0, 0, 0, 0, head, segments);
    }
    glPopMatrix();
}

void qelLeftRightArrowWidget::Render(float diameter, float length, float angle, float axisX, float axisY,
                                     float axisZ, float x, float y, float z, int segments)
{
    const float head = 2.0f * diameter;
    glPushMatrix();
    place(angle, axisX, axisY, axisZ, x, y, z);
    qelConeWidget::Render(head, head, 0, 0, 0, 0, 0, 0, head, segments);
    // The shaft fills the space between the two heads: length 2 and diameter 0.4 leave 2 - 1.6 =
    // 0.4, from z = 0.8 to 1.2.
    qelCylinderWidget::Render(diameter, length - 2.0f * head, 0, 0, 0, 0, 0, 0, head, segments);
    qelConeWidget::Render(head, head, 180.0f, 1, 0, 0, 0, 0, length - head, segments);
    glPopMatrix();
}

}  // namespace QVD
