#pragma once
// The About window's two operations: they read the computer's facts through the store
// and memory layers and hand each caption to the window. The window shows the captions
// as plain text; they arrive here exactly as the store gave them, brackets and all.
#include "platform/sysinfo/MemoryStatus.h"
#include "platform/sysinfo/SystemFactsStore.h"

#include <QLocale>
#include <QString>

namespace chromvis {

class AboutCaptions {
public:
    virtual ~AboutCaptions() = default;

    virtual void SetOsCaption(const QString& text) = 0;
    virtual void SetOwnerCaption(const QString& text) = 0;
    virtual void SetCompanyCaption(const QString& text) = 0;
    virtual void SetMemoryCaption(const QString& text) = 0;
};

// Product name, owner and organization, in that order, each caption set before the next
// value is read. A value that is missing, or too long for 255 bytes and its NUL, shows
// as empty; spaces (only ' ') at either end are dropped. Nothing is kept between calls.
void GetInformation(SystemFactsStore& store, AboutCaptions& captions);

// Total physical memory in kB (1024 bytes), rounded half to even, with the digits in
// groups of three joined by `locale`'s group separator, e.g. "67.108.864 kB" in German.
// The program passes QLocale::system().
void GetMemoryData(MemoryStatus& memory, const QLocale& locale, AboutCaptions& captions);

}  // namespace chromvis
