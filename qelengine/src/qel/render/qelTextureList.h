#pragma once
#include "qel/util/qelList.h"
#include "qel/render/qelTexture2D.h"

namespace QVD {

// Owning list of 2D textures.
class qelTextureList : public qelList<qelTexture2D>
{};

}  // namespace QVD
