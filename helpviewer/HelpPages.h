#pragma once
// The HTML of each page the viewer shows, made from a parsed help file; a German
// notice in place of a missing file or entry.
#include "platform/help/HelpFile.h"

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

}  // namespace chromvis
