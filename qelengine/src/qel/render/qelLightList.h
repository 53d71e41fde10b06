#pragma once
// The lights of one view; light i of the list goes to GL_LIGHT0 + i.
#include "qel/util/qelList.h"
#include "qel/render/qelLight.h"

namespace QVD {

class qelLightList : public qelList<qelLight>
{
public:
    qelLightList() = default;

    // Loads every non-null light into GL_LIGHT0 + its position in the list;
    // a null entry leaves its GL light alone.
    void render();
};

}  // namespace QVD
