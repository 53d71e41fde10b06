#include "qel/mesh/qelMesh.h"
#include "qel/render/qelTexture2D.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <iostream>
#include <string>

using QVD::qelMesh;

namespace {

// Copying a mesh clones its texture from the image file. Without a current GL
// context (and here, in a fresh process, without the GL loader ever having
// run) that must neither crash nor report a GL texture.
TEST(qelMeshTextureCopy, CopyingATexturedMeshNeedsNoGLContext)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = qeltest::makeTempDir() + "/skin.png";
    ASSERT_TRUE(cv::imwrite(path, cv::Mat(16, 32, CV_8UC3, cv::Scalar(10, 20, 30))));
    EXPECT_EXIT(
        {
            qelMesh source(3, "textured");
            source.getTexture2D()->setImagePath(path);
            source.getTexture2D()->setEnabled(true);
            qelMesh target(4, "target");
            qelMesh::copy(&source, &target, true);
            if (target.getTexture()->getTextureId() != 0 || !target.getTexture()->isEnabled() ||
                target.getTexture()->getLabel() != "textured") {
                std::cerr << "the copied texture is not the source's without a GL texture\n";
                std::exit(1);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
