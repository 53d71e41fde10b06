#include "qel/skeleton/qelSkeletonRenderer.h"

namespace QVD {

qelSkeletonRenderer::qelSkeletonRenderer()
    : m_SL(std::make_unique<qelSkeletonList>()), m_ML(std::make_unique<qelSkeletonMotionList>())
{}

qelSkeletonRenderer::~qelSkeletonRenderer()
{
    // Clips refer to skeletons: they go first.
    m_ML.reset();
    m_SL.reset();
}

void qelSkeletonRenderer::clear()
{
    m_ML->clear();
    m_SL->clear();
    m_On = false;
    m_ShadowOn = false;
}

void qelSkeletonRenderer::setSL(qelSkeletonList* list)
{
    if (list != m_SL.get())
        m_SL.reset(list ? list : new qelSkeletonList());
}

void qelSkeletonRenderer::setML(qelSkeletonMotionList* list)
{
    if (list != m_ML.get())
        m_ML.reset(list ? list : new qelSkeletonMotionList());
}

}  // namespace QVD
