#pragma once
// The notes of a view: free-standing labels added where the user clicks,
// picked by their boxes and dragged. Window coordinates have their origin at
// the bottom left.
#include "qel/util/qelList.h"
#include "qel/widgets/qelAnnotateWidget.h"

namespace QVD {

class qelAnnotateList : public qelList<qelAnnotateWidget>
{
public:
    void setPickerEnabled() { m_picker = true; }
    void setPickerEnabled(bool on) { m_picker = on; }
    void setPickerDisabled() { m_picker = false; }
    bool isPickerEnabled() const { return m_picker; }
    void setAddOnClickEnabled(bool on) { m_addOnClick = on; }
    bool isAddOnClickEnabled() const { return m_addOnClick; }

    // Every note's box back to its original colour and its picked flag set.
    void setPickedFlag(bool on);
    // A note "Note # <id>" with its box's lower-left corner at the point;
    // refused while picking is on or adding is off.
    bool addOnClick(int x, int y);
    // Picks the first note whose last drawn box holds the point.
    bool runPicker(int x, int y);
    // Centres the first picked note's box on the point.
    void dragPoints(float x, float y);
    void render();

private:
    bool m_picker = false;
    bool m_addOnClick = false;
    unsigned int m_nextNoteId = 0;
};

}  // namespace QVD
