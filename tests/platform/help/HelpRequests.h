#pragma once
// Requests as the program's help service sends them, for the tests of both ends.
#include "platform/help/HelpRequest.h"

#include <QString>

namespace chromvis::testing {

inline HelpRequest Contents(const QString& file) { return {HelpRequest::Kind::Contents, file.toStdString(), 0}; }
inline HelpRequest Topic(const QString& file, int number)
{
    return {HelpRequest::Kind::Topic, file.toStdString(), number};
}

}  // namespace chromvis::testing
