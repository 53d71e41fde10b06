#pragma once
#include "qel/mesh/qelList.h"
#include "qel/render/qelTexture2D.h"

namespace QVD {

// Owning list of 2D textures.
class qelTextureList : public qelList<qelTexture2D>
{
};

}  // namespace QVD
