/*
 * Creates a document's mesh list and skeleton renderer where the types the header forward-declares
 * are complete.
 */
#include "qel/document/qelMainDoc.h"

#include "qel/mesh/qelMeshList.h"
#include "qel/skeleton/qelSkeletonRenderer.h"

namespace QVD {

qelMainDoc::qelMainDoc()
    : m_meshes(std::make_shared<qelMeshList>()), m_skeletons(std::make_shared<qelSkeletonRenderer>())
{}

qelMainDoc::~qelMainDoc() = default;

}  // namespace QVD
