#pragma once
// Base of everything picked with the mouse through OpenGL's selection mode:
// the derived class draws its items, each under its own name, and the handler
// keeps the name of the nearest item hit and the number of hit records.
#include <memory>

namespace QVD {

class qelGLCamera;

// One pick.
struct qelPicker
{
    // Names the selection buffer must hold; it gets four entries per name,
    // room for one single-name hit record each.
    int size = 0;
    std::unique_ptr<unsigned int[]> buffer;
    unsigned int hits = 0;
    // First name of the nearest hit record; 0 when there is none.
    int id = 0;
    // Minimum depth of that record, 0..1.
    double depth = 0.0;
};

class qelPickerHandler
{
public:
    qelPickerHandler() = default;
    qelPickerHandler(const qelPickerHandler&) = default;
    qelPickerHandler(qelPickerHandler&&) = default;
    qelPickerHandler& operator=(const qelPickerHandler&) = default;
    qelPickerHandler& operator=(qelPickerHandler&&) = default;
    virtual ~qelPickerHandler() = default;

    // One pick around the window point (y down from the top edge) with a buffer
    // for size names. False at once when disabled or without a camera; false,
    // with total 0 and id -1, when nothing was hit.
    virtual bool runPicker(qelGLCamera* camera, int x, int y, int size);

    void resetPicker();
    void setPickerEnabled(bool on) { m_enabled = on; }
    void setPickerDisabled() { m_enabled = false; }
    bool isPickerEnabled() const { return m_enabled; }
    int getPickedObjectId() const { return m_pickedId; }
    unsigned int getTotalPickedObjects() const { return m_totalPicked; }
    void setPickerWidth(double w) { m_pickerWidth = w; }
    double getPickerWidth() const { return m_pickerWidth; }
    void setPickerHeight(double h) { m_pickerHeight = h; }
    double getPickerHeight() const { return m_pickerHeight; }

protected:
    // Called after a pick that hit something; prints the result.
    virtual void onPicking();
    // Draws the pickable items, loading one name per item with glLoadName.
    virtual void renderForPicker() = 0;

private:
    bool donePicker(qelGLCamera* camera, qelPicker* picker, int x, int y);
    bool execPicker(qelGLCamera* camera, qelPicker* picker, int x, int y);

    bool m_enabled = false;
    int m_pickedId = -1;
    unsigned int m_totalPicked = 0;
    double m_pickerWidth = 6.0;
    double m_pickerHeight = 6.0;
};

}  // namespace QVD
