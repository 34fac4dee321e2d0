#include "helpviewer/HelpBrowser.h"

#include "helpviewer/HelpPages.h"

#include <QDesktopServices>

namespace chromvis {

HelpBrowser::HelpBrowser(PageSource source, QWidget* parent) : QTextBrowser(parent), m_source(std::move(source))
{
    setOpenLinks(true);
    setOpenExternalLinks(false);  // doSetSource decides, so "topic:" links stay inside
    document()->setDefaultStyleSheet(QString::fromLatin1(kHelpStyleSheet));
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    const bool page = type == QTextDocument::HtmlResource || type == QTextDocument::UnknownResource;
    if (page && IsHelpPageUrl(name)) return m_source(name);
    return {};  // no pictures, style sheets or files from anywhere but the help file
}

void HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType)
{
    if (IsBrowserLink(name)) {
        QDesktopServices::openUrl(name);
        return;
    }
    if (IsHelpPageUrl(name)) QTextBrowser::doSetSource(name, QTextDocument::HtmlResource);
}

}  // namespace chromvis
