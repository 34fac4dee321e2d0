#pragma once
// What a screen reader is told about a control beyond what the toolkit knows by itself:
// that it is mere decoration, that a label acts like a button or a link, or that a picture
// holds parts of its own that can be pressed. The windows state it once, as they lay out.
#include <QAccessible>
#include <QObject>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace chromvis {

class AccessibleTraits : public QObject {
public:
    // Parts drawn inside a control: `count` of them, in reading order. `name` and `rect`
    // (pixels relative to the control) describe part i; `press`, where set, runs what a mouse
    // does to it. With `columns` above 0 the control is a table of that many columns and the
    // parts are its cells, row by row.
    struct Parts {
        int count = 0;
        QAccessible::Role role = QAccessible::Button;
        std::function<QString(int)> name;
        std::function<QRect(int)> rect;
        std::function<void(int)> press;
        int columns = 0;
    };

    // The traits of `control`, or nullptr when it has none.
    static AccessibleTraits* Find(const QObject* control);

    bool decorative = false;
    QAccessible::Role role = QAccessible::NoRole;  // NoRole: the toolkit's own
    std::function<void()> press;
    Parts parts;

private:
    friend AccessibleTraits& TraitsOf(QWidget* control);
    explicit AccessibleTraits(QWidget* control);
};

// Reports `control` in the role `role` instead of the toolkit's guess.
void SetAccessibleRole(QWidget* control, QAccessible::Role role);

// Leaves `control` out of what assistive technology sees, or (`decorative` false) lists it
// again: its container does not list a decorative control.
void MarkDecorative(QWidget* control, bool decorative = true);

// Gives `control` the role `role` and a press action that runs `press`, after the request
// that asked for it has been answered (so a modal window opened by it cannot hold the
// screen reader's call).
void OfferPressAction(QWidget* control, QAccessible::Role role, std::function<void()> press);

// Exposes the parts drawn inside `control` as its children.
void ExposeParts(QWidget* control, AccessibleTraits::Parts parts);

}  // namespace chromvis
