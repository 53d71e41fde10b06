/*
 * Exercises the texture classes in two halves: the image handling that works with no GL context,
 * and the uploads, sampling state, frame buffers and cube maps that need one. Images usually come
 * from makeImage(), pass through setImage() or loadImage(), which fit, flip and convert them, and
 * are then uploaded and read back for an exact comparison. Copies share pixels and texture name,
 * while clones reload from the image path. Destroying an object leaves its GL texture alive, so
 * the name must be released by deleteTexture() or by GL directly.
 */
#include "qel/render/qelCubeMapTexture.h"
#include "qel/render/qelTexture2D.h"
#include "qel/render/qelTexture3D.h"
#include "qel/render/qelTextureList.h"

#include "support/GLContextFixture.h"
#include "support/GLQuery.h"
#include "support/TestData.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using QVD::Color4;
using QVD::qelCubeMapTexture;
using QVD::qelTexture2D;
using QVD::qelTexture3D;
using QVD::qelTextureAbstract;
using QVD::qelTextureList;

using qeltest::glInteger;
using qeltest::glTexEnvMode;
using qeltest::glTexParameter;

namespace {

// Every pixel different: value = (row * 31 + col * 7 + channel * 101) mod 256.
cv::Mat makeImage(int width, int height, int type)
{
    cv::Mat image(height, width, type);
    // The pixel formula addresses bytes as c * channels + k, so the type passed in has to be an
    // 8-bit one.
    const int channels = image.channels();
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            for (int k = 0; k < channels; ++k)
                image.ptr<unsigned char>(r)[c * channels + k] =
                    static_cast<unsigned char>((r * 31 + c * 7 + k * 101) & 0xFF);
    return image;
}

bool sameImage(const cv::Mat& a, const cv::Mat& b)
{
    // Size and type are compared first because cv::norm throws on arrays that do not match. A
    // maximum difference of 0 means that no channel of any pixel differs.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

cv::Mat flipped(const cv::Mat& image)
{
    cv::Mat out;
    // Flip code 0 mirrors about the horizontal axis: the top row becomes the bottom row, and
    // columns keep their place.
    cv::flip(image, out, 0);
    return out;
}

// ---------------------------------------------------------------- data side (no GL context)

TEST(qelTexture2D, StartsWithoutImageAndWithTheDefaultSamplingState)
{
    const qelTexture2D t(12, "wood");
    EXPECT_EQ(t.getId(), 12u);
    EXPECT_EQ(t.getLabel(), "wood");
    EXPECT_EQ(t.getTextureId(), 0u);
    EXPECT_FALSE(t.isEnabled());
    EXPECT_TRUE(t.isBGRFormatEnabled());
    // Wrap mode 2 is applied as GL_CLAMP_TO_EDGE and environment mode 0 as GL_MODULATE; the wrap
    // and environment test further down holds both tables.
    EXPECT_EQ(t.getTextureWrapMode(), 2);
    EXPECT_EQ(t.getTextureEnvMode(), 0);
    EXPECT_FALSE(t.isMipMapFilteringEnabled());
    EXPECT_TRUE(t.isLinearFilteringEnabled());
    EXPECT_FALSE(t.isLargestSupportedAnisotropyEnabled());
    EXPECT_TRUE(t.getImage().empty());
    EXPECT_TRUE(t.getImagePath().empty());
    EXPECT_FALSE(t.isFramebufferComplete());
    const qelTexture2D unnamed;
    EXPECT_EQ(unnamed.getId(), 0u);
    EXPECT_EQ(unnamed.getLabel(), "");
}

TEST(qelCubeMapTexture, StartsWithReplaceModeAndCubeSize10000)
{
    qelCubeMapTexture c(3, "sky");
    EXPECT_FLOAT_EQ(c.getCubeSize(), 10000.0f);
    // Mode 1 is GL_REPLACE, so the cube map's own colours are shown unmodified. The 2D and 3D
    // kinds start with 0, GL_MODULATE.
    EXPECT_EQ(c.getTextureEnvMode(), 1);
    EXPECT_EQ(c.getTextureWrapMode(), 2);
    EXPECT_TRUE(c.getImages().empty());
    c.setCubeSize(5.0f);
    EXPECT_FLOAT_EQ(c.getCubeSize(), 5.0f);
    EXPECT_EQ(qelTexture3D(4, "volume").getTextureEnvMode(), 0);
}

TEST(qelTexture2D, SetImageFitsTheImageIntoAPowerOfTwoBox)
{
    struct Case
    {
        int width, height, heldWidth, heldHeight;
    };
    // Each side is rounded down to a power of two, and the image is scaled to fit that box with
    // its aspect kept and fractions dropped. For 1024 x 768 the box is 1024 x 512, the scale 512 /
    // 768, and the width 682.67 becomes 682. For 800 x 600 the box is 512 x 512, so the width
    // limits and the result is 512 x 384. Only one side is therefore sure to be a power of two.
    const Case cases[] = {
        {1024, 768, 682, 512}, {800, 600, 512, 384}, {640, 480, 341, 256}, {512, 512, 512, 512},
        {3, 3, 2, 2},          {1, 1, 1, 1},         {40, 30, 21, 16},     {300, 1000, 153, 512},
    };
    for (const Case& c : cases) {
        qelTexture2D t;
        ASSERT_TRUE(t.setImage(makeImage(c.width, c.height, CV_8UC3), false));
        EXPECT_EQ(t.getImage().cols, c.heldWidth) << c.width << " x " << c.height;
        EXPECT_EQ(t.getImage().rows, c.heldHeight) << c.width << " x " << c.height;
        EXPECT_EQ(t.getImage().type(), CV_8UC3);
    }
}

TEST(qelTexture2D, SetImageFlipsIntoItsOwnPixels)
{
    // Both sides are already powers of two, so fitting changes nothing and the flip can be checked
    // pixel by pixel.
    const cv::Mat source = makeImage(4, 2, CV_8UC4);
    // A deep copy is needed: a plain cv::Mat copy shares pixels with the source and would change
    // along with it.
    const cv::Mat before = source.clone();
    qelTexture2D t;
    ASSERT_TRUE(t.setImage(source, true));
    EXPECT_TRUE(sameImage(t.getImage(), flipped(source)));
    EXPECT_TRUE(sameImage(source, before)) << "the caller's image is not flipped";
    ASSERT_TRUE(t.setImage(source, false));
    EXPECT_TRUE(sameImage(t.getImage(), source));
}

TEST(qelTexture2D, SetImageOfAnEmptyImageKeepsThePreviousOne)
{
    qelTexture2D t;
    const cv::Mat image = makeImage(8, 8, CV_8UC1);
    ASSERT_TRUE(t.setImage(image, false));
    EXPECT_FALSE(t.setImage(cv::Mat(), true));
    // This Mat has a type and a column count but no rows, so it counts as empty just like a
    // default one.
    EXPECT_FALSE(t.setImage(cv::Mat(0, 5, CV_8UC3), false));
    EXPECT_TRUE(sameImage(t.getImage(), image));
}

TEST(qelTexture2D, DeeperImagesAreKeptAsEightBitPixels)
{
    struct Case
    {
        int type;
        double value;
        int expected;
    };
    // Unsigned 16-bit values are divided by 257, so 25700 becomes 100 and 65535 becomes 255.
    // Floating point values are multiplied by 255: 0.5 gives 127.5, which rounds to 128, and 2.0
    // is capped at 255. Signed 8-bit values keep their number. Negative values end at 0.
    const Case cases[] = {
        {CV_16UC3, 65535, 255}, {CV_16UC3, 257 * 100, 100}, {CV_16UC1, 0, 0},       {CV_16SC1, 32767, 255},
        {CV_16SC1, -4, 0},      {CV_32FC3, 0.5, 128},       {CV_64FC1, 1.0, 255},   {CV_32FC4, 2.0, 255},
        {CV_8SC1, 100, 100},    {CV_8SC1, -100, 0},         {CV_32SC1, 70000, 255}, {CV_16FC1, 1.0, 255},
    };
    for (const Case& c : cases) {
        qelTexture2D t;
        // A single value fills the image, so neither the flip nor the fitting can affect the
        // expected result.
        const cv::Mat image(4, 4, c.type, cv::Scalar::all(c.value));
        ASSERT_TRUE(t.setImage(image, true));
        const cv::Mat& held = t.getImage();
        EXPECT_EQ(held.depth(), CV_8U) << "type " << c.type;
        EXPECT_EQ(held.channels(), image.channels());
        double minValue = 0, maxValue = 0;
        // cv::minMaxLoc needs one channel for this, hence the reshape. Equal minimum and maximum
        // mean that every channel of every pixel holds the expected value.
        cv::minMaxLoc(held.reshape(1), &minValue, &maxValue);
        EXPECT_EQ(minValue, c.expected) << "type " << c.type << " value " << c.value;
        EXPECT_EQ(maxValue, c.expected) << "type " << c.type << " value " << c.value;
    }
}

TEST(qelTexture2D, LoadImageKeepsEveryChannelAndFlipsVertically)
{
    const std::string dir = qeltest::makeTempDir();
    struct Case
    {
        const char* name;
        cv::Mat image;
    };
    // The sizes are powers of two, so the held image has the file's size. PNG and BMP store these
    // pixels without loss, which allows an exact comparison.
    const Case cases[] = {
        {"colour.png", makeImage(8, 4, CV_8UC3)},
        {"alpha.png", makeImage(16, 8, CV_8UC4)},
        {"grey.bmp", makeImage(4, 4, CV_8UC1)},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name;
        ASSERT_TRUE(cv::imwrite(path, c.image));
        qelTexture2D t;
        ASSERT_TRUE(t.loadImage(path, true)) << c.name;
        EXPECT_TRUE(sameImage(t.getImage(), flipped(c.image))) << c.name;
        EXPECT_TRUE(t.getImagePath().empty()) << "loading does not record the path";
    }
    // A 16-bit PNG arrives as 8-bit pixels.
    cv::Mat deep(4, 4, CV_16UC1, cv::Scalar(65535));
    const std::string deepPath = dir + "/deep.png";
    ASSERT_TRUE(cv::imwrite(deepPath, deep));
    qelTexture2D t;
    ASSERT_TRUE(t.loadImage(deepPath, true));
    EXPECT_EQ(t.getImage().type(), CV_8UC1);
    // 65535 / 257 = 255, the same scaling as for 16-bit images passed to setImage().
    EXPECT_EQ(t.getImage().at<unsigned char>(0, 0), 255);
}

TEST(qelTexture2D, LoadImageRefusesMissingAndBrokenFiles)
{
    const std::string dir = qeltest::makeTempDir();
    const std::string broken = dir + "/broken.png";
    {
        // The inner scope closes the stream, so the bytes are on disk before loadImage() opens the
        // file. They start with a PNG signature, followed by text instead of chunks.
        std::ofstream out(broken, std::ios::binary);
        out << "\x89PNG\r\n\x1a\n this is not an image";
    }
    const std::string truncated = dir + "/truncated.png";
    {
        std::vector<unsigned char> bytes;
        // Half of a valid PNG: the header can be read, but the pixel data breaks off.
        cv::imencode(".png", makeImage(64, 64, CV_8UC3), bytes);
        std::ofstream out(truncated, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size() / 2));
    }
    qelTexture2D t;
    // An image held beforehand shows that a failed load leaves the old pixels in place instead of
    // clearing them.
    const cv::Mat kept = makeImage(2, 2, CV_8UC3);
    ASSERT_TRUE(t.setImage(kept, false));
    // The four ways to fail are an empty path, a missing file, a file with nothing behind its
    // signature and one cut short.
    for (const std::string& path : {std::string(), dir + "/missing.png", broken, truncated}) {
        EXPECT_FALSE(t.loadImage(path, true)) << path;
        EXPECT_TRUE(sameImage(t.getImage(), kept)) << path;
    }
}

TEST(qelTexture2D, SaveImageWritesTheHeldImageByExtension)
{
    const std::string dir = qeltest::makeTempDir();
    qelTexture2D t;
    EXPECT_FALSE(t.saveImage(dir + "/empty.png")) << "nothing to save";
    // Refusing is not enough; no empty file may be left behind either.
    EXPECT_FALSE(std::ifstream(dir + "/empty.png").good());

    ASSERT_TRUE(t.setImage(makeImage(16, 8, CV_8UC3), true));
    for (const char* name : {"/out.png", "/out.bmp"}) {
        ASSERT_TRUE(t.saveImage(dir + name)) << name;
        // The file is compared with the held image, which was flipped on the way in, so saving
        // does not turn it back. IMREAD_UNCHANGED keeps the channel count as stored.
        EXPECT_TRUE(sameImage(cv::imread(dir + name, cv::IMREAD_UNCHANGED), t.getImage())) << name;
    }
    // An extension without an encoder and a folder that does not exist are both answered with
    // false.
    EXPECT_FALSE(t.saveImage(dir + "/out.unknownformat"));
    EXPECT_FALSE(t.saveImage(dir + "/no/such/folder/out.png"));
}

TEST(qelTexture2D, CopiesShareThePixelsAndTheTextureName)
{
    const std::string dir = qeltest::makeTempDir();
    qelTexture2D t(5, "tile");
    ASSERT_TRUE(t.setImage(makeImage(4, 4, CV_8UC3), false));
    t.setImagePath(dir + "/tile.png");
    t.setEnabled(true);
    t.setTextureWrapMode(0);
    const qelTexture2D copy(t);
    qelTexture2D assigned;
    assigned = t;
    // The element type is spelled out because one pointer is to const and the other is not, so a
    // plain braced list would not deduce a common type.
    for (const qelTexture2D* c : std::initializer_list<const qelTexture2D*>{&copy, &assigned}) {
        // Equal data pointers mean that the cv::Mat was copied as a header only; writing pixels
        // through one object would be seen by the others.
        EXPECT_EQ(c->getImage().data, t.getImage().data);
        EXPECT_EQ(c->getImagePath(), t.getImagePath());
        EXPECT_EQ(c->getTextureId(), t.getTextureId());
        EXPECT_EQ(c->getId(), 5u);
        EXPECT_EQ(c->getLabel(), "tile");
        EXPECT_TRUE(c->isEnabled());
        EXPECT_EQ(c->getTextureWrapMode(), 0);
    }
}

TEST(qelTexture2D, CloneOfATextureWithoutPathHasNoImage)
{
    qelTexture2D t(9, "plain");
    ASSERT_TRUE(t.setImage(makeImage(4, 4, CV_8UC3), false));
    t.setEnabled(true);
    // The switches and modes are set away from their defaults, so a clone that merely started
    // fresh would fail the checks below.
    t.setBGRFormatEnabled(false);
    t.setMipMapFilteringEnabled(true);
    t.setLinearFilteringEnabled(false);
    t.setLargestSupportedAnisotropyEnabled(true);
    t.setTextureWrapMode(1);
    t.setTextureEnvMode(3);
    // The clone is a raw pointer that the caller has to delete, so it goes into a unique_ptr at
    // once.
    const std::unique_ptr<qelTextureAbstract> clone(t.getClone());
    auto* c = dynamic_cast<qelTexture2D*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->getImage().empty()) << "the clone reads the file, not the held image";
    EXPECT_EQ(c->getTextureId(), 0u);
    EXPECT_EQ(c->getId(), 9u);
    EXPECT_EQ(c->getLabel(), "plain");
    EXPECT_TRUE(c->isEnabled());
    EXPECT_FALSE(c->isBGRFormatEnabled());
    EXPECT_TRUE(c->isMipMapFilteringEnabled());
    EXPECT_FALSE(c->isLinearFilteringEnabled());
    EXPECT_TRUE(c->isLargestSupportedAnisotropyEnabled());
    EXPECT_EQ(c->getTextureWrapMode(), 1);
    EXPECT_EQ(c->getTextureEnvMode(), 3);
}

// A mesh copied while no view's context is current copies its texture this
// way. The check runs in a fresh process, where the GL loader has never run
// and every entry point beyond OpenGL 1.1 is still null.
TEST(qelTexture2D, CopyingATextureWithAnImageFileNeedsNoGLContext)
{
    // In this style the child process runs the test binary again from its start, which provides
    // the untouched GL loader. The lines before EXPECT_EXIT run in the child too, so it writes and
    // reads its own temporary file.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string dir = qeltest::makeTempDir();
    const cv::Mat image = makeImage(64, 32, CV_8UC3);
    const std::string path = dir + "/skin.png";
    ASSERT_TRUE(cv::imwrite(path, image));
    // Each stage has its own exit code from 1 to 4, which tells from a failure which step went
    // wrong; 0 is reached after the last one. The image is 64 x 32, so fitting leaves its size
    // alone and the clone can be compared with the flipped original.
    EXPECT_EXIT(
        {
            qelTexture2D source(7, "skin");
            source.setImagePath(path);
            source.setEnabled(true);
            source.setMipMapFilteringEnabled(true);
            std::unique_ptr<qelTextureAbstract> clone(source.getClone());
            auto* c = dynamic_cast<qelTexture2D*>(clone.get());
            if (!c || !sameImage(c->getImage(), flipped(image)) || c->getTextureId() != 0) {
                std::cerr << "clone: wrong image or a texture name without GL\n";
                std::exit(1);
            }
            if (c->createTexture2D() || c->updateTexture2D() || c->buildFBO()) {
                // The source has an image file and the clone holds pixels, so a false result here
                // is due to the absent context and not to missing data.
                std::cerr << "GL creation reported success without a context\n";
                std::exit(2);
            }
            qelTexture2D target;
            target.copyFrom(source);
            if (target.getId() != 7 || target.getLabel() != "skin" || !target.isEnabled() ||
                !target.isMipMapFilteringEnabled() || target.getTextureId() != 0) {
                std::cerr << "copyFrom did not take the base fields\n";
                std::exit(3);
            }
            qelCubeMapTexture cube;
            cube.setImages(std::vector<cv::Mat>(6, makeImage(4, 4, CV_8UC3)));
            if (cube.createCubeMap()) {
                // Six usable faces are present, so the face count cannot be the reason for the
                // refusal.
                std::cerr << "cube map reported made without a context\n";
                std::exit(4);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(qelTextureKinds, ClonesOf3DTexturesAndCubeMapsCarryStateButNoTexture)
{
    qelTexture3D volume(2, "volume");
    volume.setEnabled(true);
    volume.setTextureWrapMode(0);
    // These values differ from the defaults, so the clone must have taken them over.
    volume.setLinearFilteringEnabled(false);
    qelCubeMapTexture sky(3, "sky");
    sky.setImages(std::vector<cv::Mat>(6, makeImage(4, 4, CV_8UC3)));
    sky.setEnabled(true);
    sky.setTextureEnvMode(2);
    sky.setCubeSize(7.0f);

    const std::unique_ptr<qelTextureAbstract> v(volume.getClone());
    const std::unique_ptr<qelTextureAbstract> s(sky.getClone());
    ASSERT_NE(dynamic_cast<qelTexture3D*>(v.get()), nullptr);
    auto* cube = dynamic_cast<qelCubeMapTexture*>(s.get());
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(v->getId(), 2u);
    EXPECT_EQ(v->getLabel(), "volume");
    EXPECT_TRUE(v->isEnabled());
    EXPECT_EQ(v->getTextureWrapMode(), 0);
    EXPECT_FALSE(v->isLinearFilteringEnabled());
    EXPECT_EQ(v->getTextureId(), 0u);
    EXPECT_EQ(cube->getLabel(), "sky");
    EXPECT_EQ(cube->getTextureEnvMode(), 2);
    // getClone() carries the base fields, but not the face images or the cube size. The copy
    // constructor further down keeps both.
    EXPECT_TRUE(cube->getImages().empty());
    EXPECT_FLOAT_EQ(cube->getCubeSize(), 10000.0f) << "a clone starts with its own cube size";
    EXPECT_EQ(cube->getTextureId(), 0u);

    // copyFrom across kinds takes only the base fields.
    qelTexture2D flat;
    flat.copyFrom(sky);
    EXPECT_EQ(flat.getId(), 3u);
    EXPECT_EQ(flat.getTextureEnvMode(), 2);
    EXPECT_TRUE(flat.getImage().empty());

    qelCubeMapTexture copy(sky);
    EXPECT_FLOAT_EQ(copy.getCubeSize(), 7.0f);
    ASSERT_EQ(copy.getImages().size(), 6u);
    // As with 2D textures, a copied cube map shares the pixels of its faces.
    EXPECT_EQ(copy.getImages()[0].data, sky.getImages()[0].data);
}

TEST(qelCubeMapTexture, FewerThanSixImagesMakeNoCubeMap)
{
    qelCubeMapTexture sky;
    EXPECT_FALSE(sky.createCubeMap());
    // One image short. Both refusals happen with no GL context in this test, and no texture name
    // is stored.
    sky.setImages(std::vector<cv::Mat>(5, makeImage(4, 4, CV_8UC3)));
    EXPECT_FALSE(sky.createCubeMap());
    EXPECT_EQ(sky.getTextureId(), 0u);
}

TEST(qelTextureList, OwnsItsTexturesAndFindsThemByLabel)
{
    qelTextureList list;
    // add() returns a pointer to a texture that stays in the list's ownership. It must not be used
    // after clear(), which is why only the size is examined at the end.
    qelTexture2D* a = list.add(1, "front");
    qelTexture2D* b = list.add(2, "back");
    ASSERT_EQ(list.getSize(), 2u);
    EXPECT_EQ(list.get(0), a);
    EXPECT_EQ(list.getByLabel("back"), b);
    EXPECT_EQ(b->getId(), 2u);
    // An unknown label gives null, so callers have to check before using the result.
    EXPECT_EQ(list.getByLabel("side"), nullptr);
    ASSERT_TRUE(a->setImage(makeImage(4, 4, CV_8UC3), false));
    list.clear();
    EXPECT_EQ(list.getSize(), 0u);
}

// ---------------------------------------------------------------- GL side

class TextureGL : public qeltest::GLContextFixture
{
protected:
    // Level 0 of the texture as the given type, read through the texture.
    static cv::Mat readBack(qelTexture2D& t, int type, bool bgr)
    {
        // Starts empty, so readTextureImage() allocates it. The size comes from the held image; a
        // texture whose level 0 has another size cannot be read through this helper.
        cv::Mat out;
        t.readTextureImage(out, t.getImage().size(), type, bgr);
        return out;
    }
};

TEST_F(TextureGL, CreateUploadsEveryChannelCountRowByRow)
{
    struct Case
    {
        int width, height, type;
    };
    // 40 x 30 is held as 21 x 16: odd rows of single bytes.
    const Case cases[] = {
        {40, 30, CV_8UC1}, {40, 30, CV_8UC2}, {40, 30, CV_8UC3}, {16, 8, CV_8UC4}, {1024, 768, CV_8UC3}};
    for (const Case& c : cases) {
        qelTexture2D t;
        ASSERT_TRUE(t.setImage(makeImage(c.width, c.height, c.type), true));
        // A deliberately unsuitable alignment: with 8, GL would expect a 21-byte row to take 24
        // bytes and would read the following rows from the wrong place. The upload has to set its
        // own alignment and put this one back.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        ASSERT_TRUE(t.createTexture2D());
        EXPECT_EQ(glInteger(GL_UNPACK_ALIGNMENT), 8) << "restored";
        EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0);
        EXPECT_TRUE(t.isCreated());
        t.bindTexture();
        // The level size is read from GL, because the comparison of pixels below already assumes
        // that it equals the held image.
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        t.unbindTexture();
        EXPECT_EQ(w, t.getImage().cols);
        EXPECT_EQ(h, t.getImage().rows);
        // The type argument of readTextureImage() is a channel count from 1 to 4, not an OpenCV
        // type code.
        const cv::Mat back = readBack(t, t.getImage().channels(), true);
        EXPECT_TRUE(sameImage(back, t.getImage())) << c.width << " x " << c.height << " type " << c.type;
        // The destructor leaves the GL texture alive, so each pass releases its own.
        t.deleteTexture();
    }
}

TEST_F(TextureGL, TheBGRSwitchChoosesTheChannelOrderOfUploads)
{
    qelTexture2D t;
    ASSERT_TRUE(t.setImage(makeImage(8, 8, CV_8UC3), false));
    // With the switch off the bytes are uploaded as R, G, B. Reading in the same order returns
    // them unchanged, while reading as BGR swaps the first and third channel.
    t.setBGRFormatEnabled(false);
    ASSERT_TRUE(t.createTexture2D());
    EXPECT_TRUE(sameImage(readBack(t, 3, false), t.getImage()));
    cv::Mat swapped;
    cv::cvtColor(t.getImage(), swapped, cv::COLOR_BGR2RGB);
    EXPECT_TRUE(sameImage(readBack(t, 3, true), swapped));
    const cv::Mat rgba = readBack(t, 4, false);
    EXPECT_EQ(rgba.type(), CV_8UC4);
    // The texture has no alpha of its own, and GL supplies 1.0 for it, which reads back as 255.
    EXPECT_EQ(rgba.at<cv::Vec4b>(0, 0)[3], 255);
}

TEST_F(TextureGL, ReadTextureImageReadsNothingForAWrongSizeOrType)
{
    qelTexture2D t;
    ASSERT_TRUE(t.setImage(makeImage(8, 8, CV_8UC3), false));
    ASSERT_TRUE(t.createTexture2D());
    cv::Mat out;
    // The channel counts just outside the accepted range of 1 to 4.
    for (int type : {0, 5}) {
        t.readTextureImage(out, cv::Size(8, 8), type, true);
        EXPECT_TRUE(out.empty()) << type;
    }
    // A smaller image would be overrun by the whole level.
    cv::Mat small(4, 4, CV_8UC3, cv::Scalar::all(9));
    // The level needs 8 * 8 * 3 = 192 bytes, but this image has 48. The fill value 9 must survive
    // in every byte, which shows that nothing was written.
    t.readTextureImage(small, cv::Size(4, 4), 3, true);
    EXPECT_EQ(cv::countNonZero(small.reshape(1) != 9), 0);
    // A view into a larger image gets pixels of its own, packed.
    cv::Mat parent(16, 16, CV_8UC3, cv::Scalar::all(7));
    // The view's rows are 48 bytes apart because they belong to the parent, while a packed 8-pixel
    // row takes 24. Writing packed rows into this memory would put them in the wrong places and
    // spill into the parent.
    cv::Mat view = parent(cv::Rect(4, 4, 8, 8));
    t.readTextureImage(view, cv::Size(8, 8), 3, true);
    EXPECT_TRUE(sameImage(view, t.getImage()));
    EXPECT_EQ(cv::countNonZero(parent.reshape(1) != 7), 0) << "the parent was not written";
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0);
}

TEST_F(TextureGL, CreateReplacesTheOlderTextureAndNeedsAnImage)
{
    qelTexture2D t;
    // With no image held, creation fails and leaves the name at 0.
    EXPECT_FALSE(t.createTexture2D());
    EXPECT_EQ(t.getTextureId(), 0u);
    ASSERT_TRUE(t.setImage(makeImage(4, 4, CV_8UC3), false));
    ASSERT_TRUE(t.createTexture2D());
    const GLuint first = t.getTextureId();
    ASSERT_TRUE(t.createTexture2D());
    // glGenTextures may hand out a freed name again, so a different name is assured only if the
    // older texture still exists when the new one is generated. Deleting first would make this
    // check unreliable.
    EXPECT_NE(t.getTextureId(), first);
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_TRUE(t.isCreated());
}

TEST_F(TextureGL, UpdateReuploadsIntoTheExistingTexture)
{
    qelTexture2D t;
    ASSERT_TRUE(t.setImage(makeImage(8, 8, CV_8UC3), false));
    EXPECT_FALSE(t.updateTexture2D()) << "not created yet";
    ASSERT_TRUE(t.createTexture2D());
    const GLuint name = t.getTextureId();
    // Differs from the first image in size and channel count, so the update has to redefine the
    // level and not just replace its pixels.
    cv::Mat next = makeImage(16, 4, CV_8UC1);
    next.setTo(cv::Scalar(200), next > 100);
    ASSERT_TRUE(t.setImage(next, true));
    // Not GL's default of 4, so a value that was reset instead of restored would be noticed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    ASSERT_TRUE(t.updateTexture2D());
    EXPECT_EQ(glInteger(GL_UNPACK_ALIGNMENT), 2);
    // Keeping the name matters to copies of the object, which refer to the texture by the same
    // number.
    EXPECT_EQ(t.getTextureId(), name);
    EXPECT_TRUE(sameImage(readBack(t, 1, true), t.getImage()));
    t.deleteTexture();
    EXPECT_FALSE(t.updateTexture2D()) << "deleted";
}

TEST_F(TextureGL, CreationAppliesTheSamplingState)
{
    qelTexture2D t;
    ASSERT_TRUE(t.setImage(makeImage(8, 8, CV_8UC3), false));
    // Set to something else beforehand, so the GL_MODULATE found below must have been written by
    // createTexture2D().
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    ASSERT_TRUE(t.createTexture2D());
    // GL answers parameter queries for the bound texture, and creation leaves none bound.
    t.bindTexture();
    EXPECT_EQ(glTexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(glTexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(glTexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(glTexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    // With the anisotropy switch off the value is 1, which means plain filtering.
    EXPECT_EQ(glTexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY), 1);
    EXPECT_EQ(glTexEnvMode(), GL_MODULATE);
    // Mipmaps exist whatever the switch: level 1 of 8 x 8 is 4 x 4.
    GLint w = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 4);
    t.unbindTexture();
}

TEST_F(TextureGL, FilteringFollowsTheTwoSwitches)
{
    struct Case
    {
        bool mipmap, linear;
        GLint minFilter, magFilter;
    };
    // The mipmap switch affects the minification filter alone, since GL has no mipmap modes for
    // magnification. The linear switch decides both filters.
    const Case cases[] = {{false, true, GL_LINEAR, GL_LINEAR},
                          {false, false, GL_NEAREST, GL_NEAREST},
                          {true, true, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
                          {true, false, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST}};
    qelTexture2D t;
    ASSERT_TRUE(t.setImage(makeImage(8, 8, CV_8UC3), false));
    ASSERT_TRUE(t.createTexture2D());
    t.bindTexture();
    for (const Case& c : cases) {
        // Reset in each pass, because GL_NICEST from an earlier case would otherwise look like the
        // work of the current one.
        glHint(GL_GENERATE_MIPMAP_HINT, GL_DONT_CARE);
        t.setMipMapFilteringEnabled(c.mipmap);
        t.setLinearFilteringEnabled(c.linear);
        // The setters just store the switches; GL changes when an update method runs while the
        // texture is bound.
        t.updateFilteringOption();
        EXPECT_EQ(glTexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), c.minFilter);
        EXPECT_EQ(glTexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), c.magFilter);
        EXPECT_EQ(glInteger(GL_GENERATE_MIPMAP_HINT), c.mipmap ? GL_NICEST : GL_DONT_CARE);
    }
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &largest);
    t.setLargestSupportedAnisotropyEnabled(true);
    t.updateLargestSupportedAnisotropy();
    EXPECT_EQ(glTexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY), largest);
    // Switching off has to write 1 back, since the texture would otherwise keep the largest value
    // set before.
    t.setLargestSupportedAnisotropyEnabled(false);
    t.updateLargestSupportedAnisotropy();
    EXPECT_EQ(glTexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY), 1);
    t.unbindTexture();
}

TEST_F(TextureGL, WrapAndEnvironmentModesOfEveryKind)
{
    // The position in each table is the mode number passed to the setters, so wrap mode 0 is
    // GL_REPEAT and environment mode 3 is GL_DECAL.
    const GLint wrapValues[3] = {GL_REPEAT, GL_CLAMP, GL_CLAMP_TO_EDGE};
    const GLint envValues[4] = {GL_MODULATE, GL_REPLACE, GL_ADD, GL_DECAL};
    // One texture kind with the GL target it should act on. hasR says whether its wrap mode also
    // covers the third coordinate, which the 2D kind leaves alone.
    struct Kind
    {
        std::unique_ptr<qelTextureAbstract> texture;
        GLenum target;
        bool hasR;
    };
    Kind kinds[3] = {{std::make_unique<qelTexture2D>(), GL_TEXTURE_2D, false},
                     {std::make_unique<qelTexture3D>(), GL_TEXTURE_3D, true},
                     {std::make_unique<qelCubeMapTexture>(), GL_TEXTURE_CUBE_MAP, true}};
    for (Kind& k : kinds) {
        GLuint name = 0;
        glGenTextures(1, &name);
        // This overload binds a name given from outside, so the wrap and environment code can be
        // tested without images or an upload.
        k.texture->bindTexture(name);
        EXPECT_EQ(glInteger(k.target == GL_TEXTURE_2D   ? GL_TEXTURE_BINDING_2D
                            : k.target == GL_TEXTURE_3D ? GL_TEXTURE_BINDING_3D
                                                        : GL_TEXTURE_BINDING_CUBE_MAP),
                  GLint(name));
        // GL_MIRRORED_REPEAT is not in the wrap table, so finding it later proves that the R
        // direction was not touched.
        glTexParameteri(k.target, GL_TEXTURE_WRAP_R, GL_MIRRORED_REPEAT);
        for (int mode = 0; mode < 3; ++mode) {
            k.texture->setTextureWrapMode(mode);
            k.texture->updateTextureWrap();
            EXPECT_EQ(glTexParameter(k.target, GL_TEXTURE_WRAP_S), wrapValues[mode]);
            EXPECT_EQ(glTexParameter(k.target, GL_TEXTURE_WRAP_T), wrapValues[mode]);
            EXPECT_EQ(glTexParameter(k.target, GL_TEXTURE_WRAP_R),
                      k.hasR ? wrapValues[mode] : GL_MIRRORED_REPEAT);
        }
        k.texture->setTextureWrapMode(7);  // outside the table: GL keeps its setting
        k.texture->updateTextureWrap();
        EXPECT_EQ(glTexParameter(k.target, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
        for (int mode = 0; mode < 4; ++mode) {
            k.texture->setTextureEnvMode(mode);
            k.texture->updateTextureEnvMode();
            EXPECT_EQ(glTexEnvMode(), envValues[mode]);
        }
        // Below the table this time. The loop ended with mode 3, so GL_DECAL has to remain.
        k.texture->setTextureEnvMode(-1);
        k.texture->updateTextureEnvMode();
        EXPECT_EQ(glTexEnvMode(), GL_DECAL);
        k.texture->unbindTexture();
        // The name was generated by the test, not by the texture object, so the test deletes it.
        glDeleteTextures(1, &name);
    }
}

TEST_F(TextureGL, EnablingSwitchesTheKindsTarget)
{
    qelTexture2D flat;
    qelTexture3D volume;
    qelCubeMapTexture sky;
    // Only the fixed-function switches are exercised, so none of the three objects needs an image
    // or a texture name.
    flat.enableGLTexture();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    volume.enableGLTexture();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_3D));
    // Called while the 2D and 3D targets are still on, to show its effect on the former.
    sky.enableGLTexture();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "the cube map switches 2D texturing off";
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
    sky.disableGLTexture();
    volume.disableGLTexture();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_3D));
    flat.enableGLTexture();
    flat.disableGLTexture();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    // The first argument picks the selector: true moves the client unit used for texture
    // coordinate arrays, false the server unit. Each call leaves the other selector as it was.
    flat.setActive(true, 2);
    EXPECT_EQ(glInteger(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE2);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    flat.setActive(false, 1);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    // Both selectors go back to unit 0, since later GL calls act on whichever unit is active.
    flat.setActive(false, 0);
    flat.setActive(true, 0);
}

TEST_F(TextureGL, BorderColourNeedsACreatedTexture)
{
    qelTexture2D t;
    ASSERT_TRUE(t.setImage(makeImage(4, 4, CV_8UC3), false));
    GLuint other = 0;
    glGenTextures(1, &other);
    // Bound as a marker: if setBorderColor() bound anything for a texture that does not exist yet,
    // this binding would be lost.
    glBindTexture(GL_TEXTURE_2D, other);
    t.setBorderColor(Color4<float>(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), GLint(other)) << "no texture yet: nothing happens";
    ASSERT_TRUE(t.createTexture2D());
    t.setBorderColor(Color4<float>(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), GLint(t.getTextureId())) << "left bound";
    float colour[4] = {};
    // The query works without another bind because setBorderColor() leaves its texture bound.
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    EXPECT_FLOAT_EQ(colour[1], 0.5f);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
    t.unbindTexture();
    glDeleteTextures(1, &other);
}

TEST_F(TextureGL, CopiesShareOneTextureThatOnlyDeleteTextureReleases)
{
    GLuint name = 0;
    {
        qelTexture2D t;
        ASSERT_TRUE(t.setImage(makeImage(4, 4, CV_8UC3), false));
        ASSERT_TRUE(t.createTexture2D());
        name = t.getTextureId();
        {
            const qelTexture2D copy(t);
            EXPECT_EQ(copy.getTextureId(), name);
        }
        EXPECT_TRUE(glIsTexture(name)) << "destroying a copy keeps the texture";
        // A copy holds the same name, so deleting through it takes the texture away from the
        // original as well.
        qelTexture2D other(t);
        other.deleteTexture();
        EXPECT_EQ(other.getTextureId(), 0u);
        EXPECT_FALSE(t.isCreated()) << "the shared texture is gone";
        // The original still stores the old number although GL has dropped it. A nonzero id is
        // therefore no proof of a texture; isCreated() is the question to ask.
        EXPECT_EQ(t.getTextureId(), name);
        ASSERT_TRUE(t.createTexture2D());
        // Taken out of the scope, so GL can be asked about the texture after the object is gone.
        name = t.getTextureId();
    }
    EXPECT_TRUE(glIsTexture(name)) << "destruction never deletes the GL texture";
    glDeleteTextures(1, &name);
}

TEST_F(TextureGL, CloneAndCopyFromMakeTheirOwnTextureFromTheFile)
{
    const std::string dir = qeltest::makeTempDir();
    const cv::Mat fileImage = makeImage(32, 16, CV_8UC3);
    const std::string path = dir + "/skin.png";
    ASSERT_TRUE(cv::imwrite(path, fileImage));

    qelTexture2D source(4, "skin");
    ASSERT_TRUE(source.setImage(makeImage(8, 8, CV_8UC3), false));  // not the file's pixels
    source.setImagePath(path);
    source.setTextureWrapMode(0);
    ASSERT_TRUE(source.createTexture2D());

    // With a context and an image path, getClone() loads the file and uploads it, so the clone
    // arrives with a finished texture.
    const std::unique_ptr<qelTextureAbstract> clone(source.getClone());
    auto* c = dynamic_cast<qelTexture2D*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isCreated());
    EXPECT_NE(c->getTextureId(), source.getTextureId());
    // The file's pixels appear flipped and not the source's 8 x 8 image, which shows where the
    // clone gets its data.
    EXPECT_TRUE(sameImage(readBack(*c, 3, true), flipped(fileImage)));
    c->bindTexture();
    // Wrap mode 0 was copied before the clone's texture was created, so it is already applied in
    // GL.
    EXPECT_EQ(glTexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_REPEAT);
    c->unbindTexture();

    qelTexture2D target;
    target.copyFrom(source);
    EXPECT_EQ(target.getId(), 4u);
    EXPECT_EQ(target.getLabel(), "skin");
    ASSERT_TRUE(target.isCreated()) << "the clone's texture outlives the clone";
    EXPECT_NE(target.getTextureId(), source.getTextureId());
    // Source, clone and target each have a texture of their own, so deleting one leaves the other
    // two usable.
    EXPECT_NE(target.getTextureId(), c->getTextureId());
    // The size is taken from the file image, because this check concerns the texture that target
    // adopted and not the image it may hold.
    cv::Mat adopted;
    target.readTextureImage(adopted, fileImage.size(), 3, true);
    EXPECT_TRUE(sameImage(adopted, flipped(fileImage)));
    EXPECT_TRUE(source.isCreated());
}

TEST_F(TextureGL, FramebufferObjectRendersIntoTheTexture)
{
    qelTexture2D t;
    EXPECT_FALSE(t.buildFBO()) << "no image";
    ASSERT_TRUE(t.setImage(makeImage(16, 8, CV_8UC3), false));
    ASSERT_TRUE(t.createTexture2D());

    testing::internal::CaptureStdout();
    ASSERT_TRUE(t.buildFBO());
    // The text is compared exactly, including its two spaces and line end, so changing the message
    // means changing this line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "3  GL_DRAW_FRAMEBUFFER supported...\n");
    EXPECT_TRUE(t.isFramebufferComplete());
    EXPECT_EQ(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(glInteger(GL_RENDERBUFFER_BINDING), 0);

    t.bindFramebuffer();
    // The frame buffer and render buffer names are fetched from GL while the object is bound; the
    // old ones are needed to test for their deletion after the rebuild.
    const GLuint firstFbo = GLuint(glInteger(GL_DRAW_FRAMEBUFFER_BINDING));
    GLint firstRb = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &firstRb);
    qelTexture2D::unbindBindFramebuffer();
    EXPECT_NE(firstFbo, 0u);
    EXPECT_NE(firstRb, 0);

    // Captured again just to keep the message of the second build out of the test output.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(t.buildFBO());
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(glIsFramebuffer(firstFbo)) << "one frame buffer alive";
    EXPECT_FALSE(glIsRenderbuffer(GLuint(firstRb))) << "one render buffer alive";

    t.bindFramebuffer();
    EXPECT_NE(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    // The viewport matches the 16 x 8 texture. glClear itself ignores it, but drawing into the
    // frame buffer would depend on it.
    glViewport(0, 0, 16, 8);
    // Blue in GL's R, G, B order, which is (255, 0, 0) in the BGR image expected below. All 16 x 8
    // pixels must have it, so the clear reached the whole texture.
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    qelTexture2D::unbindBindFramebuffer();
    EXPECT_EQ(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    const cv::Mat back = readBack(t, 3, true);
    EXPECT_TRUE(sameImage(back, cv::Mat(8, 16, CV_8UC3, cv::Scalar(255, 0, 0))));
}

TEST_F(TextureGL, LargeImagesAreHalvedOnceWhenTheSidesReachTheMaximum)
{
    const GLint maxSize = glInteger(GL_MAX_TEXTURE_SIZE);
    // Stops at once on another maximum, since the expected sizes would then be wrong for reasons
    // unrelated to the fitting.
    ASSERT_EQ(maxSize, 16384) << "the cases below are written for a maximum of 16384";
    struct Case
    {
        int width, height, heldWidth, heldHeight;
    };
    // Both images start with a box of 8192 x 4096. In the first, 10000 + 6384 = 16384 reaches the
    // maximum, so the box is halved to 4096 x 2048, and 10000 * 2048 / 6384 gives 3208. In the
    // second the sum is 16383, the box stays, and 10000 * 4096 / 6383 gives 6417.
    const Case cases[] = {
        {10000, 6384, 3208, 2048},  // the sides add up to the maximum
        {10000, 6383, 6417, 4096},  // one below: no halving
    };
    for (const Case& c : cases) {
        qelTexture2D t;
        ASSERT_TRUE(t.setImage(cv::Mat(c.height, c.width, CV_8UC1, cv::Scalar(3)), false));
        EXPECT_EQ(t.getImage().cols, c.heldWidth) << c.width << " x " << c.height;
        EXPECT_EQ(t.getImage().rows, c.heldHeight) << c.width << " x " << c.height;
    }
}

class FrameBufferReadGL : public TextureGL
{
protected:
    // Set in the constructor because GoogleTest calls SetUp() after it, in time for the base
    // fixture to use the size. An RGB row of 803 pixels has 2409 bytes, which no alignment above 1
    // fits.
    FrameBufferReadGL()
    {
        width = 803;
        height = 600;
    }

    // Colour of GL pixel (x, y) as drawn by fill(), in R, G, B order.
    static cv::Vec3b colourAt(int x, int y)
    {
        // Red and green hold the low bytes of x and y, and blue tells apart positions that share
        // them. Pixel (2, 599) is 2, 599 - 512 = 87, and 0 * 40 + 2 * 7 + 1 = 15. At the far
        // corner blue reaches 3 * 40 + 2 * 7 + 1 = 135, so it never wraps.
        return cv::Vec3b(static_cast<unsigned char>(x & 0xFF), static_cast<unsigned char>(y & 0xFF),
                         static_cast<unsigned char>((x >> 8) * 40 + (y >> 8) * 7 + 1));
    }

    void fill()
    {
        cv::Mat rgb(height, width, CV_8UC3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                rgb.at<cv::Vec3b>(y, x) = colourAt(x, y);
        // The Mat's rows are packed at 2409 bytes each; GL's default alignment of 4 would expect
        // 2412 and skew the picture.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Sets the raster position in window pixels directly, so the current matrices cannot shift
        // the drawing.
        glWindowPos2i(0, 0);
        glDrawPixels(width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }

    // Whether every pixel of the read image is GL pixel (x0 + col, row
    // counted from the top or the bottom).
    ::testing::AssertionResult matches(const cv::Mat& image, int x0, bool topFirst, bool bgr)
    {
        // Stops at the first difference and names its position, which is more useful than one
        // failure for each of several hundred thousand pixels.
        for (int r = 0; r < image.rows; ++r)
            for (int c = 0; c < image.cols; ++c) {
                // GL counts rows from the bottom. With the top row first, image row 0 is GL row
                // height - 1, here 599.
                const int y = topFirst ? height - 1 - r : r;
                const cv::Vec3b rgb = colourAt(x0 + c, y);
                const cv::Vec3b got = image.at<cv::Vec3b>(r, c);
                const cv::Vec3b want = bgr ? cv::Vec3b(rgb[2], rgb[1], rgb[0]) : rgb;
                if (got != want)
                    return ::testing::AssertionFailure() << "pixel row " << r << " col " << c << " differs";
            }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(FrameBufferReadGL, ReadsTheVisiblePictureTopRowFirst)
{
    fill();
    // Unfavourable state on purpose: this alignment would pad rows to 2416 bytes, and the scale
    // would halve red. It is set after fill() because the pixel transfer scale applies to
    // glDrawPixels as well.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glPixelTransferf(GL_RED_SCALE, 0.5f);
    const GLint readBuffer = glInteger(GL_READ_BUFFER);

    // The last argument asks for the cut. Three of the 803 columns go, one on the left and two on
    // the right, so the image starts at x = 1.
    const cv::Mat cut = qelTexture2D::readFrameBufferImage(803, 600, 3, true, true, true);
    ASSERT_EQ(cut.cols, 800);
    ASSERT_EQ(cut.rows, 600);
    ASSERT_EQ(cut.type(), CV_8UC3);
    EXPECT_TRUE(matches(cut, 1, true, true)) << "800 columns from x = 1, BGR";

    const cv::Mat whole = qelTexture2D::readFrameBufferImage(803, 600, 3, false, false, false);
    ASSERT_EQ(whole.cols, 803);
    EXPECT_TRUE(matches(whole, 0, false, false)) << "803 columns from x = 0, bottom row first, RGB";

    EXPECT_EQ(glInteger(GL_PACK_ALIGNMENT), 8);
    EXPECT_EQ(glInteger(GL_READ_BUFFER), readBuffer);

    const cv::Mat rgba = qelTexture2D::readFrameBufferImage(803, 600, 4, true, true, false);
    ASSERT_EQ(rgba.type(), CV_8UC4);
    // Image row 0 is GL row 599, so the expected pixel is 15, 87, 2, 255 in B, G, R, A order. Red
    // is 2 and not 1, so the red scale had no effect here either.
    EXPECT_EQ(rgba.at<cv::Vec4b>(0, 2), cv::Vec4b(colourAt(2, 599)[2], colourAt(2, 599)[1], 2, 255));
    // For one and two channels the type is checked but not the pixel values.
    const cv::Mat grey = qelTexture2D::readFrameBufferImage(803, 600, 1, true, true, false);
    EXPECT_EQ(grey.type(), CV_8UC1);
    EXPECT_EQ(grey.size(), cv::Size(803, 600));
    const cv::Mat pairs = qelTexture2D::readFrameBufferImage(803, 600, 2, true, true, false);
    EXPECT_EQ(pairs.type(), CV_8UC2);
}

TEST_F(FrameBufferReadGL, InvalidArgumentsGiveAnEmptyImage)
{
    // Channel counts beside the range of 1 to 4, then sides of zero or less. The remaining
    // arguments are valid, so each refusal has a single cause.
    EXPECT_TRUE(qelTexture2D::readFrameBufferImage(803, 600, 0, true, true, true).empty());
    EXPECT_TRUE(qelTexture2D::readFrameBufferImage(803, 600, 5, true, true, true).empty());
    EXPECT_TRUE(qelTexture2D::readFrameBufferImage(0, 600, 3, true, true, true).empty());
    EXPECT_TRUE(qelTexture2D::readFrameBufferImage(803, -1, 3, true, true, true).empty());
    EXPECT_EQ(qelTexture2D::readFrameBufferImage(803, 0, 3, true, true, true).rows, 0);
}

class CubeMapGL : public TextureGL
{
protected:
    static std::vector<cv::Mat> faces(int count, int side)
    {
        std::vector<cv::Mat> images;
        // Each face gets one flat colour that differs from the others, so swapped faces are
        // noticed, and resizing a face cannot change its colour.
        for (int i = 0; i < count; ++i)
            images.emplace_back(side, side, CV_8UC3, cv::Scalar(10 + 30 * i, 200 - 20 * i, 5 * i));
        return images;
    }

    static cv::Mat face(int i, int side)
    {
        cv::Mat out(side, side, CV_8UC3);
        // Rows of the Mat are packed. A 2-pixel BGR row has 6 bytes, and GL's default alignment of
        // 4 would place the next row at byte 8 and write past the end. The cube map has to be
        // bound before this helper is called.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0, GL_BGR, GL_UNSIGNED_BYTE, out.data);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return out;
    }
};

TEST_F(CubeMapGL, UploadsTheFirstSixImagesAsFaces)
{
    qelCubeMapTexture sky;
    // The test keeps its own 6 x 6 images, which still supply the expected colours after the cube
    // map has replaced its first six by fitted ones.
    const std::vector<cv::Mat> seven = faces(7, 6);
    sky.setImages(seven);
    ASSERT_TRUE(sky.createCubeMap());
    EXPECT_TRUE(sky.isCreated());
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_CUBE_MAP), 0);
    // Creation also applies the environment mode, here the cube map's default of GL_REPLACE.
    EXPECT_EQ(glTexEnvMode(), GL_REPLACE);
    ASSERT_EQ(sky.getImages().size(), 7u);
    for (int i = 0; i < 6; ++i) {
        // Side 6 rounds down to 4, the largest power of two that fits.
        EXPECT_EQ(sky.getImages()[i].size(), cv::Size(4, 4)) << "fitted in place";
    }
    EXPECT_EQ(sky.getImages()[6].size(), cv::Size(6, 6)) << "the seventh is ignored";
    sky.bindTexture();
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(sameImage(face(i, 4), cv::Mat(4, 4, CV_8UC3, seven[i].at<cv::Vec3b>(0, 0))))
            << "face " << i;
    }
    EXPECT_EQ(glTexParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(glTexParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    sky.unbindTexture();
}

TEST_F(CubeMapGL, TooFewImagesKeepTheOlderCubeMap)
{
    qelCubeMapTexture sky;
    sky.setImages(faces(6, 8));
    ASSERT_TRUE(sky.createCubeMap());
    const GLuint name = sky.getTextureId();
    // Five images replace the six, yet the refused creation must not cost the cube map that
    // already exists.
    sky.setImages(faces(5, 8));
    EXPECT_FALSE(sky.createCubeMap());
    EXPECT_EQ(sky.getTextureId(), name);
    EXPECT_TRUE(glIsTexture(name));
    // Another side length makes this a real re-creation with faces of a new size.
    sky.setImages(faces(6, 2));
    ASSERT_TRUE(sky.createCubeMap());
    EXPECT_FALSE(glIsTexture(name)) << "re-creation deletes the older cube map";
    const std::unique_ptr<qelTextureAbstract> clone(sky.getClone());
    EXPECT_EQ(clone->getTextureId(), 0u) << "a clone has no images to upload";
}

TEST_F(CubeMapGL, UploadsTightRowsAndLeavesThePixelStoreAsItWas)
{
    qelCubeMapTexture sky;
    const std::vector<cv::Mat> six = faces(6, 2);  // rows of 6 bytes
    sky.setImages(six);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    // A row length of 5 pixels would make GL step 15 bytes or more per row, while these faces have
    // rows of 6. Reading them correctly requires both settings to be overridden for the upload and
    // put back afterwards.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 5);
    ASSERT_TRUE(sky.createCubeMap());
    EXPECT_EQ(glInteger(GL_UNPACK_ALIGNMENT), 8);
    EXPECT_EQ(glInteger(GL_UNPACK_ROW_LENGTH), 5);
    // Returns to GL's defaults before the faces are read, so the test's own settings go no
    // further.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    sky.bindTexture();
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(sameImage(face(i, 2), six[i])) << "face " << i;
    }
    sky.unbindTexture();
}

TEST_F(CubeMapGL, FacesOfAnyAspectBecomeOneSquareSize)
{
    std::vector<cv::Mat> images;
    // The heights alternate between 480 and 440 at a width of 640, so no face is square and they
    // do not agree with each other.
    for (int i = 0; i < 6; ++i)
        images.emplace_back(480 - 40 * (i % 2), 640, CV_8UC3, cv::Scalar(i, 0, 0));
    qelCubeMapTexture sky;
    sky.setImages(images);
    ASSERT_TRUE(sky.createCubeMap());
    // One common square is needed because GL treats a cube map as complete only if its six faces
    // have the same square size. The aspect is given up here, unlike for 2D images.
    for (const cv::Mat& image : sky.getImages())
        EXPECT_EQ(image.size(), cv::Size(256, 256)) << "the smallest side, 440, rounded down";
    // The fourth face is emptied while the count stays at six, so the check has to look at each
    // image and not just at their number.
    images[3] = cv::Mat();
    sky.setImages(images);
    const GLuint name = sky.getTextureId();
    EXPECT_FALSE(sky.createCubeMap()) << "an empty face";
    EXPECT_EQ(sky.getTextureId(), name);
}

// From the origin, a view along each axis sees the middle of one face.
TEST_F(CubeMapGL, TheSkyBoxShowsItsSixFaces)
{
    // OpenCV's B, G, R order: the first face is red, the second green, the third blue.
    const cv::Scalar colours[6] = {{0, 0, 255},   {0, 255, 0},   {255, 0, 0},
                                   {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};
    std::vector<cv::Mat> images;
    for (const cv::Scalar& c : colours)
        images.emplace_back(480, 640, CV_8UC3, c);
    qelCubeMapTexture sky;
    sky.setImages(images);
    sky.setCubeSize(10);
    ASSERT_TRUE(sky.createCubeMap());

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With the near plane at 1 and edges at -1 and 1, the view is 90 degrees wide. The box of size
    // 10 lies well inside the far plane at 100.
    glFrustum(-1, 1, -1, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DEPTH_TEST);
    // Eye rotations and the face each looks at (+X, -X, +Y, -Y, +Z, -Z).
    struct View
    {
        float angle, x, y, z;
        int face;
    };
    // A turn by 90 degrees about y brings the +X direction onto -z, where the eye looks, so face 0
    // fills the middle. No rotation leaves -Z in view, which is face 5.
    const View views[] = {{90, 0, 1, 0, 0}, {-90, 0, 1, 0, 1}, {-90, 1, 0, 0, 2},
                          {90, 1, 0, 0, 3}, {180, 0, 1, 0, 4}, {0, 0, 1, 0, 5}};
    for (const View& v : views) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glLoadIdentity();
        glRotatef(v.angle, v.x, v.y, v.z);
        sky.setEnabled(false);
        // Counting primitives tells "nothing drawn" apart from a box drawn in the background
        // colour.
        EXPECT_EQ(qeltest::primitivesGenerated([&] { sky.render(0); }), 0u);
        sky.setEnabled(true);
        sky.render(0);
        const cv::Scalar& c = colours[v.face];
        // The colours are stored as B, G, R, but readPixel() is compared in R, G, B order, so the
        // channels are taken in reverse.
        EXPECT_TRUE(qeltest::pixelNear(readPixel(32, 32), {int(c[2]), int(c[1]), int(c[0])}))
            << "face " << v.face;
    }
    // Rendering has to switch off the target, the binding and the coordinate array it used, or
    // later drawing would be textured with the sky.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_CUBE_MAP), 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
}

TEST_F(CubeMapGL, ADisabledSkyBoxLeavesGLAlone)
{
    qelCubeMapTexture sky;
    sky.setImages(faces(6, 4));
    // The cube map is complete and setEnabled() is never called, so being disabled is the one
    // reason for drawing nothing.
    ASSERT_TRUE(sky.createCubeMap());
    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_CUBE_MAP, other);
    // Together with the foreign binding above, a state that rendering would have to change;
    // finding both intact shows that render() returned before touching GL.
    glClientActiveTexture(GL_TEXTURE1);
    EXPECT_EQ(qeltest::primitivesGenerated([&] { sky.render(100); }), 0u);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_CUBE_MAP), GLint(other));
    EXPECT_EQ(glInteger(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE1);
    glClientActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glDeleteTextures(1, &other);
}

TEST_F(TextureGL, DeleteTexturesOf3DTexturesFreesTheNames)
{
    // Allocated with new[] because deleteTextures() takes over the array and frees it. The names
    // are copied into kept, as the array must not be read after that call.
    auto* names = new unsigned int[3];
    glGenTextures(3, names);
    // glGenTextures only reserves names; glIsTexture answers true once a name has been bound for
    // the first time.
    for (int i = 0; i < 3; ++i)
        glBindTexture(GL_TEXTURE_3D, names[i]);
    glBindTexture(GL_TEXTURE_3D, 0);
    const std::vector<GLuint> kept(names, names + 3);
    for (GLuint n : kept)
        EXPECT_TRUE(glIsTexture(n));
    qelTexture3D::deleteTextures(3, names);  // frees the array too (checked by the sanitizer)
    for (GLuint n : kept)
        EXPECT_FALSE(glIsTexture(n));
}

TEST_F(TextureGL, DeleteTexturesOfANullArrayMakesNoGLCall)
{
    GLuint names[2] = {};
    glGenTextures(2, names);
    for (GLuint n : names)
        glBindTexture(GL_TEXTURE_3D, n);
    glBindTexture(GL_TEXTURE_3D, 0);
    // Confirms that no older error is pending, since glGetError would report it below as if
    // deleteTextures() had caused it.
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // A count beyond GLsizei would make glDeleteTextures raise GL_INVALID_VALUE: no call, no error.
    for (unsigned int count : {1u, 2u, 0xFFFFFFFFu}) {
        // The count is ignored when the array is null. As a signed GLsizei, 0xFFFFFFFF would be
        // -1, which GL rejects, so the absence of an error shows that GL was not called.
        qelTexture3D::deleteTextures(count, nullptr);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << count;
        for (GLuint n : names)
            EXPECT_TRUE(glIsTexture(n)) << count;
    }
    // The textures survived the calls above, so the test releases them itself.
    glDeleteTextures(2, names);
}

}  // namespace
