#include "platform/sysinfo/AboutFacts.h"

#include <array>
#include <string>

namespace chromvis {
namespace {

QString WithoutEndSpaces(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ') ++first;
    while (last > first && text.at(last - 1) == u' ') --last;
    return text.mid(first, last - first);
}

// Rounded to the nearest kB, halves to even. Done in integers so every 64-bit total is
// exact, where a double would start to round above 2^53 bytes.
std::uint64_t RoundedKilobytes(std::uint64_t bytes)
{
    std::uint64_t kilobytes = bytes / 1024;
    const std::uint64_t remainder = bytes % 1024;
    if (remainder > 512 || (remainder == 512 && kilobytes % 2 == 1)) ++kilobytes;
    return kilobytes;
}

// Groups of three from the right whatever the locale's own grouping rules are, so that
// every language shows the figure alike (QLocale::toString leaves 4-digit numbers
// ungrouped in some locales and groups by two in others).
QString GroupedDigits(std::uint64_t number, const QString& separator)
{
    const std::string digits = std::to_string(number);
    QString text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += separator;
        text += QLatin1Char(digits[i]);
    }
    return text;
}

}  // namespace

void GetInformation(SystemFactsStore& store, AboutCaptions& captions)
{
    using SetCaption = void (AboutCaptions::*)(const QString&);
    struct Fact {
        std::string_view valueName;
        SetCaption set;
    };
    const Fact facts[] = {
        {kProductNameValue, &AboutCaptions::SetOsCaption},
        {kRegisteredOwnerValue, &AboutCaptions::SetOwnerCaption},
        {kRegisteredOrganizationValue, &AboutCaptions::SetCompanyCaption},
    };

    FactsKey key = 0;
    store.OpenKey(FactsRoot::LocalMachine, kCurrentVersionKeyPath, 0, FactsAccess::Query, key);

    for (const Fact& fact : facts) {
        // Spaces, not zeros: a query that writes nothing leaves no NUL, and the 256
        // spaces then trim away to an empty caption.
        std::array<std::uint8_t, 256> buffer;
        buffer.fill(' ');
        std::uint32_t size = buffer.size();
        std::uint32_t type = kTextValue;

        store.QueryValue(key, fact.valueName, type, buffer.data(), size);  // a failure shows as empty

        qsizetype length = 0;
        while (length < qsizetype(buffer.size()) && buffer[length] != 0) ++length;
        const QString text = QString::fromLocal8Bit(reinterpret_cast<const char*>(buffer.data()), length);
        (captions.*fact.set)(WithoutEndSpaces(text));
    }

    store.CloseKey(key);  // also when the open failed; closing 0 is harmless
}

void GetMemoryData(MemoryStatus& memory, const QLocale& locale, AboutCaptions& captions)
{
    const std::uint64_t kilobytes = RoundedKilobytes(memory.TotalPhysicalBytes());
    const QString figure = kilobytes > 100 ? GroupedDigits(kilobytes, locale.groupSeparator())
                                           : QString::number(kilobytes);
    captions.SetMemoryCaption(figure + QStringLiteral(" kB"));
}

}  // namespace chromvis
