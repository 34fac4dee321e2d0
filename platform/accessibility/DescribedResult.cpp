#include "platform/accessibility/DescribedResult.h"

#include "platform/accessibility/SpokenResult.h"

#include <QTimer>
#include <QWidget>

namespace chromvis {

DescribedResult::DescribedResult(QWidget* window)
    : QObject(window), m_changed(new QTimer(this)), m_spoken(new SpokenResult(window))
{
    m_changed->setSingleShot(true);
    m_changed->setInterval(0);
    connect(m_changed, &QTimer::timeout, this, &DescribedResult::Update);
}

void DescribedResult::Describe(QWidget* control, std::function<QString()> describe)
{
    m_described.push_back({control, std::move(describe)});
}

void DescribedResult::Changed() { m_changed->start(); }

// Each change of a description is an event a screen reader works through before the next one,
// the result's notification among them; so only a description that differs is set.
void DescribedResult::Update()
{
    for (const Described& each : m_described) {
        const QString description = each.describe();
        if (each.control->accessibleDescription() != description) each.control->setAccessibleDescription(description);
    }
}

void DescribedResult::Tell(const QString& text)
{
    Update();
    m_spoken->Tell(text);
}

}  // namespace chromvis
