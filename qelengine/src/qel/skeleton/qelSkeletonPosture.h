#pragma once
// One frame of joint values of a skeleton: per bone id its rotation (degrees),
// translation and length value, and the root position. A plain value type.
#include <string>
#include <vector>

#include "qel/math/Vector3.h"

namespace QVD {

class qelSkeletonPosture
{
public:
    qelSkeletonPosture(unsigned int id, const std::string& label) : m_Id(id), m_Label(label) {}

    void setId(unsigned int id) { m_Id = id; }
    unsigned int getId() const { return m_Id; }
    void setLabel(const std::string& label)
    {
        if (&label != &m_Label)
            m_Label = label;
    }
    const std::string& getLabel() const { return m_Label; }

    Vector3<float> m_RootPosition;
    std::vector<Vector3<float>> m_Rotations;
    std::vector<Vector3<float>> m_Translations;
    // x holds the length value; y and z stay 0.
    std::vector<Vector3<float>> m_Lengths;
    unsigned int m_Id;
    std::string m_Label;
};

}  // namespace QVD
