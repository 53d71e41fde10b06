#include "qel/render/qelShader.h"

#include <GL/glew.h>

#include <vector>

namespace QVD {

qelShader::qelShader(const std::string& label) : m_label(label) {}

qelShader::~qelShader()
{
    deleteProgram();
}

// Id 0 never names a program; answering that without GL lets holders that never
// got a program live and die without a context (meshes built off screen).
bool qelShader::isProgram() const
{
    return m_program != 0 && glIsProgram(m_program) == GL_TRUE;
}

bool qelShader::deleteProgram()
{
    if (!isProgram())
        return false;

    for (unsigned int shader : m_attachedShaders)
        if (glIsShader(shader))
            glDeleteShader(shader);
    m_attachedShaders.clear();

    // Shaders attached by someone else go too; GL frees them with the program.
    GLint count = 0;
    glGetProgramiv(m_program, GL_ATTACHED_SHADERS, &count);
    if (count >= 1) {
        std::vector<GLuint> shaders(static_cast<size_t>(count));
        GLsizei written = 0;
        glGetAttachedShaders(m_program, count, &written, shaders.data());
        for (GLsizei i = 0; i < written; ++i)
            glDeleteShader(shaders[static_cast<size_t>(i)]);
    }
    glDeleteProgram(m_program);
    m_program = 0;
    return true;
}

int qelShader::getUniformLocation(const std::string& name)
{
    if (!isProgram())
        return -1;
    const auto it = m_uniformLocations.find(name);
    if (it != m_uniformLocations.end())
        return it->second;
    const GLint location = glGetUniformLocation(m_program, name.c_str());
    m_uniformLocations.emplace(name, location);
    return location;
}

void qelShader::setUniformMatrix4(const std::string& name, const Matrix4x4<float>& matrix)
{
    if (!isProgram())
        return;
    glUniformMatrix4fv(getUniformLocation(name), 1, GL_FALSE, matrix.ptr());
}

void qelShader::setUniformInt(const std::string& name, int value)
{
    if (!isProgram())
        return;
    glProgramUniform1i(m_program, getUniformLocation(name), value);
}

}  // namespace QVD
