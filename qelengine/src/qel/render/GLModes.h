#pragma once

namespace QVD {

struct GLModes
{
  // The eight GPU buffer slots of a mesh.
  enum BufferType : int {
    Vertex = 0,
    Normal = 1,
    Color = 2,
    SecColor = 3,
    TexCoord = 4,
    FogCoord = 5,
    EdgeFlag = 6,
    Index = 7
  };
};

}  // namespace QVD
