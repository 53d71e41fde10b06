// The application tests run inside one application object, set up as start-up sets it up.
#include "NimboQApplication.h"
#include "NimboStartup.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Settings go to a fresh folder; Qt reads the variable once, at the first settings object.
    const std::string config = qeltest::makeTempDir();
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // So does the Documents folder, where the application keeps its scan images.
    qeltest::writeFile(config, "user-dirs.dirs",
                       "XDG_DOCUMENTS_DIR=\"" + qeltest::makeTempDir() + "/Documents\"\n");

    Nimbo::installMessageHandler();
    Nimbo::setApplicationAttributes();
    Nimbo::NimboQApplication application(argc, argv);
    Nimbo::setApplicationIdentity();
    return RUN_ALL_TESTS();
}
