#pragma once
// The help window's page view: shows only pages of the help file, follows "topic:" links
// inside and hands web addresses to the desktop's browser. Nothing is loaded from disk or
// the network.
#include <QTextBrowser>

#include <functional>

namespace chromvis {

class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using PageSource = std::function<QString(const QUrl&)>;
    explicit HelpBrowser(PageSource source, QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
    PageSource m_source;
};

}  // namespace chromvis
