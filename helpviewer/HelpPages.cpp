/*
 * Turns a parsed help file and an address into the HTML to show, and sorts addresses into help
 * pages and web links. HelpPageHtml picks the contents entry or the numbered topic; an unusable
 * file, a missing entry or an unknown address yields a page with a notice instead. Titles, paths
 * and addresses are escaped on the way, while an entry's body goes in as markup.
 */
#include "helpviewer/HelpPages.h"

#include "platform/help/WebAddress.h"

namespace chromvis {
namespace {

constexpr char kTopicScheme[] = "topic";
constexpr char kContentsScheme[] = "contents";

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

QString Quoted(const QString& text) { return u'„' + text.toHtmlEscaped() + u'“'; }

QString Page(const QString& fileTitle, const QString& title, const QString& body)
{
    const QString fullTitle = fileTitle.isEmpty() ? title : fileTitle + QStringLiteral(" – ") + title;
    // One call with three strings fills the places in a single pass, so a "%1" within a title or
    // body stays as it is.
    return QStringLiteral("<html><head><title>%1</title></head><body><h1>%2</h1>\n%3</body></html>")
        .arg(fullTitle.toHtmlEscaped(), title.toHtmlEscaped(), body);
}

QString ReadErrorHtml(const HelpFileParse& parse, const QString& path)
{
    QString html = QStringLiteral("<p>Die Hilfedatei %1 konnte nicht gelesen werden.</p>").arg(Quoted(path));
    // At most three errors are shown, so a file with eight of them still gives a short page.
    for (std::size_t i = 0; i < parse.errors.size() && i < 3; ++i) {
        html += QStringLiteral("<p>%1</p>").arg(FromUtf8(FormatHelpFileError(parse.errors[i])).toHtmlEscaped());
    }
    return html;
}

}  // namespace

QUrl HelpContentsUrl() { return QUrl(QStringLiteral("contents:")); }

QUrl HelpTopicUrl(int number) { return QUrl(QStringLiteral("topic:%1").arg(number)); }

int HelpTopicNumber(const QUrl& url)
{
    if (url.scheme() != QLatin1String(kTopicScheme)) return 0;
    bool ok = false;
    const int number = url.path().toInt(&ok);
    // Comparing with the number written back leaves one spelling for each topic: "topic:4" gives
    // 4, but "topic:04" also parses as 4 and is turned down with 0.
    return ok && number >= 1 && number <= kMaxContextNumber && url.path() == QString::number(number) ? number : 0;
}

bool IsHelpPageUrl(const QUrl& url)
{
    return url.scheme() == QLatin1String(kTopicScheme) || url.scheme() == QLatin1String(kContentsScheme);
}

bool IsBrowserLink(const QUrl& url)
{
    // A relative link such as "page.html" has no scheme and is refused before IsWebAddress is
    // asked.
    return url.isValid() && !url.isRelative() && IsWebAddress(url.scheme().toStdString(), url.host().toStdString());
}

QString HelpPageHtml(const HelpFileParse& parse, const QString& path, const QUrl& url)
{
    if (!parse.usable) return Page({}, QStringLiteral("Hilfe nicht verfügbar"), ReadErrorHtml(parse, path));
    const QString fileTitle = FromUtf8(parse.file.title);
    const HelpEntry* entry = nullptr;
    QString missing;
    if (url.scheme() == QLatin1String(kContentsScheme)) {
        if (parse.file.contents) entry = &*parse.file.contents;
        missing = QStringLiteral("Die Hilfedatei %1 hat keine Inhaltsseite.").arg(Quoted(path));
    } else if (const int number = HelpTopicNumber(url)) {
        // The notice is prepared in any case and used only if the lookup leaves `entry` null.
        entry = parse.file.Topic(number);
        missing = QStringLiteral("Das Hilfethema Nr. %1 fehlt in der Hilfedatei %2.").arg(number).arg(Quoted(path));
    } else {
        missing = QStringLiteral("Der Verweis %1 führt zu keinem Hilfethema.").arg(Quoted(url.toString()));
    }
    if (entry) return Page(fileTitle, FromUtf8(entry->title), FromUtf8(entry->body));

    QString body = QStringLiteral("<p>%1</p>").arg(missing);
    // The way back is offered only if the file has a contents page to open.
    if (parse.file.contents && url != HelpContentsUrl()) {
        body += QStringLiteral("<p><a href=\"contents:\">Zum Inhalt</a></p>");
    }
    return Page(fileTitle, QStringLiteral("Thema nicht gefunden"), body);
}

}  // namespace chromvis
