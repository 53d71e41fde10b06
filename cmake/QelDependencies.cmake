# Every third-party package, found once at the top so that its imported targets
# are visible in every directory. (VTK's config re-reads its targets in each
# directory that asks for it and then needs the X11, GLEW and FreeType targets
# it links to, so scattered find_package calls break depending on their order.)
find_package(Threads REQUIRED)
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs highgui plot videoio objdetect photo
             phase_unwrapping structured_light)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(GLEW REQUIRED)
find_package(X11 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(FTGL REQUIRED IMPORTED_TARGET GLOBAL ftgl)
# Debian's stb_image header (libstb-dev): the image formats OpenCV has no reader for.
pkg_check_modules(STB REQUIRED IMPORTED_TARGET GLOBAL stb)
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(ZLIB REQUIRED)
find_package(assimp REQUIRED)
find_package(VTK REQUIRED COMPONENTS CommonCore CommonDataModel CommonExecutionModel CommonTransforms
             FiltersCore FiltersGeneral FiltersModeling FiltersHybrid IOPLY IOGeometry IOLegacy IOImage IOImport
             RenderingCore RenderingOpenGL2 RenderingAnnotation RenderingFreeType)
find_package(Qt5 REQUIRED COMPONENTS Core Gui Widgets OpenGL PrintSupport)
if(QEL_BUILD_TESTS)
  find_package(GTest REQUIRED)
  find_package(Qt5 REQUIRED COMPONENTS Test)
  # Coin reads VRML 1.0, Inventor and VRML 2.0: a peer of the VRML reader and of the Inventor writer.
  find_package(Coin REQUIRED CONFIG)
endif()
if(QEL_BUILD_BENCH)
  find_package(benchmark REQUIRED)
  # OpenCV's structured-light module (a benchmark peer) links VTK's MPI target.
  find_package(MPI REQUIRED COMPONENTS C)
endif()
