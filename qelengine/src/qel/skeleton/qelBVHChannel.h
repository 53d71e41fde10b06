#pragma once
// One motion channel of a BVH joint: what it drives and its column in a frame row.

namespace QVD {

struct qelBVHChannel
{
    enum Type : int
    {
        Xrotation = 0,
        Yrotation = 1,
        Zrotation = 2,
        Xposition = 3,
        Yposition = 4,
        Zposition = 5
    };

    int type = Xrotation;
    int index = 0;
};

}  // namespace QVD
