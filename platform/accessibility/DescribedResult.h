#pragma once
// A window's current result as a screen reader learns it: the descriptions of the controls that
// show it, for "where am I", and the result spoken when the window says it has a new one
// (SpokenResult). The window states the facts (a change, a result); when to tell is decided here.
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QTimer;
class QWidget;

namespace chromvis {

class SpokenResult;

class DescribedResult : public QObject {
public:
    explicit DescribedResult(QWidget* window);

    // `control`'s description is what `describe` says, kept up to date.
    void Describe(QWidget* control, std::function<QString()> describe);

    // Something the descriptions tell has changed: they follow once the change's writes are all
    // done, not write by write.
    void Changed();
    // Brings the descriptions up to date at once.
    void Update();
    // `text` is a new result: brought up to date, and spoken.
    void Tell(const QString& text);

private:
    struct Described {
        QWidget* control;
        std::function<QString()> describe;
    };

    std::vector<Described> m_described;
    QTimer* m_changed;
    SpokenResult* m_spoken;
};

}  // namespace chromvis
