#pragma once
// The HTML of each page and popup the viewer shows, made from a parsed help file; a German
// notice in place of a missing file or entry.
#include "helpviewer/HelpFile.h"

#include <QString>
#include <QUrl>

namespace chromvis {

// Links inside the help: "topic:4" and "contents:"; http and https go to the browser.
QUrl HelpContentsUrl();
QUrl HelpTopicUrl(int number);
// The topic a "topic:N" link names; 0 for anything else.
int HelpTopicNumber(const QUrl& url);
bool IsHelpPageUrl(const QUrl& url);
// An absolute URL that IsWebAddress accepts: only those go to the desktop's browser.
bool IsBrowserLink(const QUrl& url);

QString HelpPageHtml(const HelpFileParse& parse, const QString& path, const QUrl& url);
QString HelpPopupHtml(const HelpFileParse& parse, const QString& path, int number);

// Qt's defaults are sized for web pages; the help reads better a step smaller.
inline constexpr char kHelpStyleSheet[] =
    "h1 { font-size: x-large; margin-bottom: 8px; }"
    "h2 { font-size: large; margin-top: 14px; }"
    "h3 { font-size: medium; margin-top: 10px; }";

}  // namespace chromvis
