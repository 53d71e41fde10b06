#pragma once
// Shared by the skeleton tests: file locations, written inputs, captured
// reader messages, and an ASF/AMC model of the test's own with a
// double-precision forward kinematics to hold the engine's against.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace sktest {

std::string mocap(const std::string& name);
std::string bvhModel(const std::string& name);
// Writes the text to a fresh temporary file of that name.
std::string writeTemp(const std::string& name, const std::string& text);

// The result of a reader call and what it printed.
struct Output
{
    bool ok = false;
    std::string text;
};

template <class Call>
Output captured(Call call)
{
    testing::internal::CaptureStdout();
    Output o;
    o.ok = call();
    o.text = testing::internal::GetCapturedStdout();
    return o;
}

// A small ASF skeleton in pieces: root; hip (rx ry rz, axis z 20, length 2) and
// below it knee (rz rx, the length carried over); spine (no dof, length 3) under the root.
namespace asf {
extern const char* const header;
extern const char* const hip;
extern const char* const knee;
extern const char* const spine;
extern const char* const tree;
std::string text(const std::string& blocks = std::string(hip) + knee + spine,
                 const std::string& hierarchy = tree);
}  // namespace asf

using Vec = std::array<double, 3>;

// An ASF skeleton as the format defines it, read without the engine.
struct AsfModel
{
    struct Bone
    {
        std::string name;
        std::string parent;
        Vec direction{};
        double length = 0.0;
        Vec axis{};
        std::vector<std::string> dofs;
    };
    // Root first, then parents before their children.
    std::vector<Bone> bones;
    // Per frame, per bone name, the values of its line.
    std::vector<std::map<std::string, std::vector<double>>> frames;

    static AsfModel read(const std::string& asfPath, const std::string& amcPath);
    // Far end of every bone (the root's position for the root) in one frame,
    // or in the rest pose for frame -1: world rotation = parent's * A * M * A^-1,
    // A the rotation of the bone's axis and M its dof rotation Rz * Ry * Rx.
    std::map<std::string, Vec> farEnds(int frame) const;
};

}  // namespace sktest
