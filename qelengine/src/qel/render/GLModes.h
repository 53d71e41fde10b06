#pragma once

namespace QVD {

struct GLModes
{
    // The eight GPU buffer slots of a mesh, which are also its attribute slots.
    enum BufferType : int
    {
        Vertex = 0,
        Normal = 1,
        Color = 2,
        SecColor = 3,
        TexCoord = 4,
        FogCoord = 5,
        EdgeFlag = 6,
        Index = 7
    };
    static constexpr int BufferTypeCount = 8;

    // Bits of a mesh's update mask, one per buffer slot; 0x4 selects nothing.
    enum UpdateBit : int
    {
        VertexBit = 0x1,
        NormalBit = 0x2,
        ColorBit = 0x8,
        SecColorBit = 0x10,
        TexCoordBit = 0x20,
        FogCoordBit = 0x40,
        EdgeFlagBit = 0x80,
        IndexBit = 0x100,
        // Every buffer (507).
        AllBuffers = VertexBit | NormalBit | ColorBit | SecColorBit | TexCoordBit | FogCoordBit |
                     EdgeFlagBit | IndexBit
    };
};

static_assert(GLModes::AllBuffers == 507, "the update mask of all buffers is 507");

}  // namespace QVD
