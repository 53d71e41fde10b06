#pragma once
// Holder of one GLSL program object of a mesh: the program, the shaders that
// belong to it and a cache of uniform locations. The engine compiles no
// shader itself; while the program id is 0 every operation does nothing.
#include "qel/math/Matrix4x4.h"

#include <map>
#include <set>
#include <string>

namespace QVD {

class qelShader
{
public:
    explicit qelShader(const std::string& label = "");
    qelShader(const qelShader&) = delete;
    qelShader& operator=(const qelShader&) = delete;
    // Deletes the program and its shaders: needs the GL context current when
    // a program is held.
    ~qelShader();

    // Deletes the program and its shaders from GL; false when the id names no program.
    bool deleteProgram();
    // Cached; -1 when the id names no program or the program lacks the uniform.
    int getUniformLocation(const std::string& name);
    // On the current program: callers make this holder's program current first.
    void setUniformMatrix4(const std::string& name, const Matrix4x4<float>& matrix);
    // On this program, current or not.
    void setUniformInt(const std::string& name, int value);

    // Puts a program built elsewhere into the holder, which then owns it.
    void setProgram(unsigned int program) { m_program = program; }
    unsigned int getProgram() const { return m_program; }
    // Records a shader object as belonging to the program.
    void addAttachedShader(unsigned int shader) { m_attachedShaders.insert(shader); }
    const std::set<unsigned int>& getAttachedShaders() const { return m_attachedShaders; }
    const std::map<std::string, int>& getUniformLocations() const { return m_uniformLocations; }

    const std::string& getLabel() const { return m_label; }
    void setLabel(const std::string& label) { m_label = label; }

private:
    bool isProgram() const;

    std::string m_label;
    // Sources and attribute locations of a program built elsewhere; the
    // holder keeps them with the program and reads none of them.
    std::string m_vertexSource;
    std::string m_fragmentSource;
    std::string m_geometrySource;
    unsigned int m_program = 0;
    std::set<unsigned int> m_attachedShaders;
    std::map<std::string, int> m_attributeLocations;
    std::map<std::string, int> m_uniformLocations;
};

}  // namespace QVD
