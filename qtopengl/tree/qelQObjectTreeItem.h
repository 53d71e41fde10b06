#pragma once
#include <QIcon>
#include <QTreeWidgetItem>

#include <string>

namespace QVD {

// An object row of the project tree: an eye in column 0 switching the object's visibility and
// a check box in column 1, with the object's id and label, switching its picked state. The
// object belongs to a view's document or renderer; a row whose object has gone ignores clicks.
class qelQObjectTreeItem : public QTreeWidgetItem
{
public:
    static constexpr int eyeColumn = 0;
    static constexpr int checkColumn = 1;

    ~qelQObjectTreeItem() override;

    // The tree's refresh kind of the group that holds rows of this class.
    virtual int kind() const = 0;
    // False once the object has left its list (or its list is gone) or for a row built without one.
    virtual bool hasObject() const = 0;

    // Eye and check state after the object.
    void showObjectState();
    // A click in the eye column toggles visibility; one in the check column applies the check
    // state that the click left. False when the row has no object any more.
    bool click(int column);

    // "<id> <label>", or "0 Untitled" without an object.
    template <class T>
    static QString rowText(const T* object)
    {
        return object ? QString::number(object->getId()) + " " + QString::fromStdString(object->getLabel())
                      : QString("0 Untitled");
    }

protected:
    // `noun` names the object in the tool tips: "shell" or "note".
    qelQObjectTreeItem(const QString& text, const QString& noun);

    virtual bool isShown() const = 0;
    virtual void setShown(bool shown) = 0;
    virtual bool isSelected() const = 0;
    virtual void setSelected(bool selected) = 0;

private:
    QIcon openEye;
    QIcon closedEye;
};

}  // namespace QVD
