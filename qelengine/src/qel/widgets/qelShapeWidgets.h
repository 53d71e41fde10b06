#pragma once
// Static drawers of the built-in solid shapes (qelShapeTables): each places and
// scales a table under the current model-view matrix, which it leaves as it
// found it, and draws it in the caller's colour, material and lighting.
#include "qel/math/Vector3.h"

namespace QVD {

class qelSphereWidget
{
public:
    // A sphere of diameter size about the centre; levels 1 to 5, others 3.
    static void Render(float size, const Vector3<float>& centre, int level);
};

class qelCylinderWidget
{
public:
    // A capped cylinder of the diameter from the local origin up +z by the
    // height, rotated by angle degrees about the axis (when the angle is not 0)
    // and placed at (x, y, z). Segment counts as the tables have, others 18.
    static void Render(float diameter, float height, float angle, float axisX, float axisY, float axisZ,
                       float x, float y, float z, int segments);
};

class qelConeWidget
{
public:
    // As the cylinder, with the base circle at the local origin and the apex at z = -height.
    static void Render(float diameter, float height, float angle, float axisX, float axisY, float axisZ,
                       float x, float y, float z, int segments);
};

class qelArrowWidget
{
public:
    // An arrow along +z of the total length: a shaft of the diameter and a head
    // twice as wide and long, at the far end or at the origin.
    static void Render(float diameter, float length, bool headAtEnd, float angle, float axisX, float axisY,
                       float axisZ, float x, float y, float z, int segments);
};

class qelLeftRightArrowWidget
{
public:
    // A double-headed arrow along +z of the total length.
    static void Render(float diameter, float length, float angle, float axisX, float axisY, float axisZ,
                       float x, float y, float z, int segments);
};

}  // namespace QVD
