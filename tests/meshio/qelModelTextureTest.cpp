#include <gtest/gtest.h>

#include <string>

#include "qel/meshio/qelModelTexture.h"
#include "support/TestData.h"

TEST(qelModelTextureTest, TexturePathsJoinPortably)
{
    const std::string dir = qeltest::makeTempDir();
    qeltest::writeFile(dir, "beside.png", "x");
    const struct
    {
        std::string model;
        std::string texture;
        std::string expected;
    } cases[] = {
        {"/models/box.obj", "wood.png", "/models/wood.png"},
        {"/models/box.obj", ".\\maps\\wood.png", "/models/./maps/wood.png"},
        {"/models/box.obj", "/textures/wood.png", "/textures/wood.png"},
        // Without a folder the name is used as it is: no "/" or "//" in front.
        {"box.obj", "wood.png", "wood.png"},
        {"box.obj", "maps\\wood.png", "maps/wood.png"},
        // A path of the machine that wrote the file, when the image lies beside the model.
        {dir + "/box.obj", "C:\\Users\\me\\beside.png", dir + "/beside.png"},
        {dir + "/box.obj", "C:\\Users\\me\\elsewhere.png", dir + "/C:/Users/me/elsewhere.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QVD::resolveTexturePath(c.model, c.texture), c.expected) << c.model << " + " << c.texture;
}
