#pragma once
// Catches the error events of one VTK object, with their texts.
#include <string>
#include <vector>

#include <vtkCommand.h>
#include <vtkObject.h>
#include <vtkSmartPointer.h>

namespace vtktest {

class VtkErrorCatcher : public vtkCommand
{
public:
    static VtkErrorCatcher* New() { return new VtkErrorCatcher; }
    void Execute(vtkObject*, unsigned long, void* data) override
    {
        messages.emplace_back(data ? static_cast<const char*>(data) : "");
    }
    // Observes the object's error events (so VTK's output window stays
    // quiet). VTK raises them only while its warning display is on, which
    // the filter chains switch off.
    static vtkSmartPointer<VtkErrorCatcher> on(vtkObject* object)
    {
        vtkObject::GlobalWarningDisplayOn();
        auto catcher = vtkSmartPointer<VtkErrorCatcher>::New();
        object->AddObserver(vtkCommand::ErrorEvent, catcher);
        return catcher;
    }
    bool saw(const std::string& text) const
    {
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> messages;
};

}  // namespace vtktest
