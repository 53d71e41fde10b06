// The application tests run inside one application object, set up as start-up sets it up.
#include "NimboQApplication.h"
#include "NimboStartup.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Settings go to a fresh folder; Qt reads the variable once, at the first settings object.
    setenv("XDG_CONFIG_HOME", qeltest::makeTempDir().c_str(), 1);

    Nimbo::installMessageHandler();
    Nimbo::setApplicationAttributes();
    Nimbo::NimboQApplication application(argc, argv);
    Nimbo::setApplicationIdentity();
    return RUN_ALL_TESTS();
}
