// AMC motions for a fixed skeleton of three movable bones (root, hip, knee); a
// clip that reads is played and stepped.
#include "FuzzInput.h"

#include "qel/skeleton/qelSkeleton.h"
#include "qel/skeleton/qelSkeletonMotion.h"

#include <cstdio>
#include <string>

namespace {

QVD::qelSkeleton& skeleton()
{
    // Built on the first call and never deleted, so every input of the process plays on the same
    // skeleton and no destructor runs for it at exit.
    static QVD::qelSkeleton* s = [] {
        const std::string text = ":bonedata\nbegin\nname hip\ndirection 0 -1 0\nlength 2\naxis 0 0 20 XYZ\n"
                                 "dof rx ry rz\nend\nbegin\nname knee\ndirection 0 -1 0\naxis 0 0 0 XYZ\n"
                                 "dof rz rx l\nend\n:hierarchy\nbegin\nroot hip\nhip knee\nend\n";
        auto* made = new QVD::qelSkeleton(0, "fuzz");
        const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        // The text goes through a file as well; its "asf" extension gives it a path of its own,
        // which the "amc" inputs never overwrite.
        made->importSkeleton(qelfuzz::writeInput(bytes, text.size(), "asf"), 1.0f);
        return made;
    }();
    return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QVD::qelSkeleton& s = skeleton();
    QVD::qelSkeletonMotion motion(0, "fuzz");
    // The motion gets a pointer to the shared skeleton, which outlives it; a clip that is refused
    // skips straight to the next input.
    if (motion.importMotionFile(&s, qelfuzz::writeInput(data, size, "amc"), 1.0f)) {
        motion.play();
        motion.setIncrementalFrameSpeed(333);
        motion.incrementalPosturesUpdating();
        motion.stepBackward();
        motion.stepForward();
        s.computeFK();
    }
    return 0;
}
